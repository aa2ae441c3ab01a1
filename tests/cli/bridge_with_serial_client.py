#!/usr/bin/env python3
"""velquor-cli as a process: `usart bridge` on the simulated board's USART
loopback with pyserial as the client, and the exit codes a script sees.
Every wait is bounded; the bridge is killed if anything goes wrong."""

import os
import select
import signal
import subprocess
import sys
import tempfile

import serial

CLI = sys.argv[1]
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what, file=sys.stderr)


def run(args, stdin=b""):
    return subprocess.run([CLI] + args, input=stdin, capture_output=True, timeout=60)


def read_line(pipe, seconds):
    ready, _, _ = select.select([pipe], [], [], seconds)
    return pipe.readline().decode() if ready else ""


def bridge(tmp):
    link = os.path.join(tmp, "board-tty")
    trace = os.path.join(tmp, "bridge.trace")
    proc = subprocess.Popen([CLI, "--simulate", "--trace", trace, "usart", "--speed", "115200",
                             "bridge", "--link", link], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    try:
        name = read_line(proc.stdout, 30).strip()
        check(name.startswith("/dev/pts/"), "bridge prints the pseudo-terminal's name, got %r" % name)
        check(os.path.realpath(link) == name, "--link points at the pseudo-terminal")
        # A client's own line settings (9600, even parity) are ignored.
        with serial.Serial(link, 9600, parity=serial.PARITY_EVEN, timeout=10) as port:
            payload = b"Hello\x00\xff\r\n"
            port.write(payload)
            echo = port.read(len(payload))
            check(echo == payload, "loopback echo through the bridge: %r" % echo)
            port.write(b"again")
            echo = port.read(5)
            check(echo == b"again", "a second write echoes too: %r" % echo)
        proc.send_signal(signal.SIGTERM)
        code = proc.wait(timeout=30)
        check(code == 0, "SIGTERM ends the bridge with 0, got %d" % code)
        check(not os.path.lexists(link), "the link is removed at the end")
        with open(trace) as f:
            written = [line.split()[2:] for line in f if line.split()[1] == "W"]
        # Configuration at 115200 bit/s (divisor 5), start, then one transmit per byte.
        check(written[0][:3] == ["00", "01", "05"], "configured with the bridge's own speed: %r" % written[0])
        sent = [int(w[7], 16) for w in written if w[0] == "01" and w[2] == "02"]
        check(bytes(sent) == b"Hello\x00\xff\r\nagain", "each byte went out as one transmit: %r" % sent)
        check(written[-1][0] == "01" and written[-1][2] == "00", "the USART is stopped at the end")
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait(timeout=30)
        proc.stdout.close()
        proc.stderr.close()


def exit_codes():
    ok = run(["--simulate", "i2c", "A50 M00 A51 R3"])
    check(ok.returncode == 0 and ok.stdout == b"72\n101\n108\n", "i2c reads the greeting: %r" % ok.stdout)
    check(ok.stderr == b"", "nothing on standard error for a clean run")
    refused = run(["--simulate", "i2c", "-f", "-"], b"A50 M00 D41\nA50 M10 D\n")
    check(refused.returncode == 3, "refused line exits 3")
    check(refused.stdout == b"" and b"line 2, column 10: Range check error" in refused.stderr, "error names line 2")
    usage = run(["--simulate", "spi", "--speed", "42", "A10 R"])
    check(usage.returncode == 2 and usage.stdout == b"", "bad usage exits 2")
    check(run(["usart", "bridge", "--help"]).returncode == 0, "--help exits 0")


with tempfile.TemporaryDirectory() as tmp:
    bridge(tmp)
exit_codes()
sys.exit(1 if failures else 0)
