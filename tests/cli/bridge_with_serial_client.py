#!/usr/bin/env python3
"""velquor-cli as a process: `usart bridge` on the simulated board's USART
loopback with pyserial as the client, through the pseudo-terminal and
through the network port (pyserial's rfc2217:// client and a raw socket),
and the exit codes a script sees. Every wait is bounded; a bridge is killed
if anything goes wrong."""

import os
import select
import signal
import socket
import subprocess
import sys
import tempfile
import time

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


def configurations(trace):
    """The divisors of the USART configurations written, in order."""
    with open(trace) as f:
        written = [line.split()[2:] for line in f if line.split()[1] == "W"]
    return [int(w[2], 16) for w in written if w[0] == "00" and w[1] == "01"], written


def transmitted(trace):
    """The bytes put on the line so far, one transmit record each."""
    return bytes(int(w[7], 16) for w in configurations(trace)[1] if w[0] == "01" and w[2] == "02")


def wait_for(condition, seconds=20):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if condition():
            return True
        time.sleep(0.05)
    return False


class Bridge:
    def __init__(self, tmp, name, *args):
        self.trace = os.path.join(tmp, name + ".trace")
        self.proc = subprocess.Popen([CLI, "--simulate", "--trace", self.trace, "usart", "--speed", "115200",
                                      "bridge"] + list(args), stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.first = read_line(self.proc.stdout, 30).strip()
        os.set_blocking(self.proc.stderr.fileno(), False)
        self.err = ""

    def read_err(self):
        """What the bridge has written to standard error so far."""
        while True:
            try:
                chunk = os.read(self.proc.stderr.fileno(), 65536)
            except BlockingIOError:
                break
            if not chunk:
                break
            self.err += chunk.decode()
        return self.err

    def wait_err(self, text, count=1):
        """Waits until standard error holds text count times."""
        return wait_for(lambda: self.read_err().count(text) >= count)

    def stop(self):
        self.proc.send_signal(signal.SIGTERM)
        code = self.proc.wait(timeout=30)
        self.read_err()
        return code

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait(timeout=30)
        self.proc.stdout.close()
        self.proc.stderr.close()


def pty_bridge(tmp):
    link = os.path.join(tmp, "board-tty")
    # A link left by a bridge that was killed: taken over.
    os.symlink("/dev/pts/999999", link)
    b = Bridge(tmp, "pty", "--link", link)
    try:
        check(b.first.startswith("/dev/pts/"), "bridge prints the pseudo-terminal's name, got %r" % b.first)
        check(os.path.realpath(link) == b.first, "--link points at the pseudo-terminal")

        # A second bridge on the same link is refused and leaves it alone.
        second = run(["--simulate", "usart", "bridge", "--link", link])
        check(second.returncode == 2 and b"exists" in second.stderr, "a second bridge is refused: %r" % second.stderr)
        check(os.path.realpath(link) == b.first, "the first bridge keeps its link")

        with serial.Serial(link, 9600, timeout=10) as port:
            payload = b"Hello\x00\xff\r\n"
            port.write(payload)
            echo = port.read(len(payload))
            check(echo == payload, "loopback echo through the bridge: %r" % echo)
            # The client changes speed mid-session: the board follows.
            port.baudrate = 57600
            check(wait_for(lambda: configurations(b.trace)[0][-1:] == [12]),
                  "57600 bit/s reaches the board as divisor 12: %r" % configurations(b.trace)[0])
            port.write(b"again")
            echo = port.read(5)
            check(echo == b"again", "a write after the change echoes too: %r" % echo)
            # One the board cannot take is refused; the old one stays.
            port.baudrate = 1200
            port.write(b"!")
            check(port.read(1) == b"!", "the line still works after a refused speed")
        divisors = configurations(b.trace)[0]
        check(divisors == [5, 77, 12], "configured at 115200, then 9600 and 57600 from the client: %r" % divisors)

        # A reader that writes and closes at once: its bytes still go out,
        # and their echo is not handed to the next reader.
        check(b.wait_err("the reader closed", 1), "the first reader's end is seen: %r" % b.err)
        with serial.Serial(link, 57600, timeout=0) as port:
            port.write(b"stale" * 400)
        check(wait_for(lambda: transmitted(b.trace).endswith(b"stale" * 400)),
              "what a reader wrote before it closed goes out")
        with serial.Serial(link, 57600, timeout=10) as port:
            port.write(b"fresh")
            check(port.read(5) == b"fresh", "the next reader gets its own bytes and no stale ones")

        code = b.stop()
        check(code == 0, "SIGTERM ends the bridge with 0, got %d" % code)
        check(not os.path.lexists(link), "the link is removed at the end")
        check("1200 8N1" in b.err and "keeping 57600" in b.err, "the refused speed is reported: %r" % b.err)
        check("divisor 12" in b.err, "the new setting is reported: %r" % b.err)
        divisors, written = configurations(b.trace)
        sent = transmitted(b.trace)
        check(sent == b"Hello\x00\xff\r\nagain!" + b"stale" * 400 + b"fresh",
              "each byte went out as one transmit: %r" % sent[-40:])
        check(written[-1][0] == "01" and written[-1][2] == "00", "the USART is stopped at the end")
    finally:
        b.close()

    # A link that is no longer ours when the bridge ends stays.
    b = Bridge(tmp, "pty2", "--link", link)
    try:
        os.remove(link)
        os.symlink("/dev/null", link)
        check(b.stop() == 0, "second bridge ends with 0")
        check(os.readlink(link) == "/dev/null", "a link that is not ours is left in place")
    finally:
        b.close()
    os.remove(link)


def rfc2217_bridge(tmp):
    b = Bridge(tmp, "net", "--listen", "0")
    try:
        host, port = b.first.rsplit(":", 1)
        check(host == "127.0.0.1", "bound to the loopback address by default: %r" % b.first)
        url = "rfc2217://127.0.0.1:%s" % port
        with serial.serial_for_url(url, baudrate=115200, timeout=10) as client:
            payload = bytes(range(256)) + b"\xff\xff"
            client.write(payload)
            echo = client.read(len(payload))
            check(echo == payload, "RFC 2217 loopback, IAC escaped both ways: %d of %d" % (len(echo), len(payload)))
            client.baudrate = 57600
            client.parity = serial.PARITY_EVEN
            check(wait_for(lambda: configurations(b.trace)[0][-1:] == [12]),
                  "57600 over RFC 2217 reaches the board: %r" % configurations(b.trace)[0])
            # A second client is turned away while the first is connected.
            try:
                other = serial.serial_for_url(url, timeout=2)
                other.close()
                check(False, "a second client is refused")
            except (serial.SerialException, OSError):
                pass
            client.write(b"still")
            check(client.read(5) == b"still", "the first client is unaffected")
        # A raw second client reads why before its connection closes.
        with serial.serial_for_url(url, baudrate=115200, timeout=10) as client:
            reason = b""
            with socket.create_connection(("127.0.0.1", int(port)), timeout=10) as other:
                while True:
                    chunk = other.recv(256)
                    if not chunk:
                        break
                    reason += chunk
            check(reason == b"velquor-cli: the board's USART is in use by another client; one at a time\r\n",
                  "a second client is told why: %r" % reason)
        # Disconnected: a new client is served.
        with serial.serial_for_url(url, baudrate=9600, timeout=10) as client:
            client.write(b"back")
            check(client.read(4) == b"back", "a client reconnecting is served")
        # A client that does not negotiate gets raw bytes.
        with socket.create_connection(("127.0.0.1", int(port)), timeout=10) as raw:
            raw.sendall(b"raw\xff")
            got = b""
            while len(got) < 4:
                chunk = raw.recv(16)
                if not chunk:
                    break
                got += chunk
            check(got == b"raw\xff", "raw TCP echo: %r" % got)
        check(b.stop() == 0, "the network bridge ends with 0")
        check("refused" in b.err, "the second client's refusal is reported: %r" % b.err)
        divisors = configurations(b.trace)[0]
        check(divisors[0] == 5 and 12 in divisors and divisors[-1] == 77,
              "115200 from the command line, 57600 and at last 9600 from the clients: %r" % divisors)
    finally:
        b.close()


def ipv6_bridge(tmp):
    b = Bridge(tmp, "net6", "--listen", "[::1]:0")
    try:
        if not b.first:
            print("no IPv6 loopback here: skipped", file=sys.stderr)
            return
        check(b.first.startswith("[::1]:"), "an IPv6 address is printed in brackets: %r" % b.first)
        port = int(b.first.rsplit(":", 1)[1])
        with socket.create_connection(("::1", port), timeout=10) as raw:
            raw.sendall(b"six")
            got = b""
            while len(got) < 3:
                chunk = raw.recv(16)
                if not chunk:
                    break
                got += chunk
            check(got == b"six", "raw echo over IPv6: %r" % got)
        check(b.stop() == 0, "the IPv6 bridge ends with 0")
    finally:
        b.close()


def interrupted_codes(tmp):
    """A memory command stopped by a signal exits with the shells' code for it."""
    for sig, code in ((signal.SIGINT, 130), (signal.SIGTERM, 143)):
        trace = os.path.join(tmp, "stopped%d.trace" % code)
        proc = subprocess.Popen([CLI, "--simulate", "--sim-eeprom", "24C256", "--sim-fault", "delay=2", "--trace",
                                 trace, "eeprom", "read", "--part", "24C256", os.path.join(tmp, "out.bin")],
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        try:
            check(wait_for(lambda: os.path.exists(trace) and os.path.getsize(trace) > 4096),
                  "the read has begun")
            proc.send_signal(sig)
            got = proc.wait(timeout=60)
            check(got == code, "%s ends a read with %d, got %d" % (sig.name, code, got))
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait(timeout=30)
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
    pty_bridge(tmp)
    rfc2217_bridge(tmp)
    ipv6_bridge(tmp)
    interrupted_codes(tmp)
exit_codes()
sys.exit(1 if failures else 0)
