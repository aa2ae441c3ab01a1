#!/usr/bin/python3
"""Python beside C++ per byte, in one process: the C++ side (NativeSide.cpp,
built as a module) is loaded here with ctypes and timed in turns with the
Python package on the same work, each on its own simulated demo board. The
floor of a Python call is the C++ call under it; each run's ratio is taken
against the C++ figure of the same run, and the median of the runs is held
to the target with min and max beside it.

  I2C: a 256-byte block read from the simulated EEPROM, register 0, as
       smbus2 users call it (read_i2c_block_data: a list of ints, built in
       C++), against the same register read done in C++ on the same session
       (Session._time_block_read, the held ratio) and against the core's I2C
       sequence on the device link (the module, shown beside it). The bytes
       a Python caller can have instead come from transfer() (a line of at
       most 99 bytes): shown per byte against the same C++ figure.
  USART: 256 bytes sent to the loopback peer and read back (write, then
       read), against the same round done in C++ on the same session
       (Session._time_usart_round, the held ratio) and against the core's
       USART sequences on the device link (the module, shown beside it).

Also velquor-cli reading 3 x 99 bytes, process start included (no target),
and the write(2) calls `velquor-cli usart transact` makes for a 250-byte
answer printed a line a byte (--hex): its output is buffered and flushed
before each wait for the board, so the floor is one call; the target allows
one a 64 bytes. The calls are the process's own count (/proc/PID/io,
syscw), read while it is a zombie, before it is reaped.

Usage: python_pair_bench.py NATIVE_SIDE_SO VELQUOR_CLI [RUNS]
       (PYTHONPATH: the built package)
"""

import ctypes
import os
import statistics
import subprocess
import sys
import time

import velquor

BLOCK = 256
EEPROM = 0x28  # 7-bit; address bytes 50/51
TARGET = 1.2
MIN_RUN = 0.05


def ns_per_call(f, min_run=MIN_RUN, runs=5):
    calls = 1
    while True:
        start = time.perf_counter()
        for _ in range(calls):
            f()
        took = time.perf_counter() - start
        if took >= min_run:
            break
        calls = calls * 10 if took <= 0 else int(calls * 1.2 * min_run / took) + 1
    best = None
    for _ in range(runs):
        start = time.perf_counter()
        for _ in range(calls):
            f()
        ns = (time.perf_counter() - start) * 1e9 / calls
        best = ns if best is None else min(best, ns)
    return best


def write_calls(args, env):
    """Runs args; gives the write(2) calls the process made in all and the
    bytes it printed. The count is taken from /proc while the process is a
    zombie (waited for without reaping it)."""
    process = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env)
    printed = len(process.stdout.read())
    os.waitid(os.P_PID, process.pid, os.WEXITED | os.WNOWAIT)
    with open(f"/proc/{process.pid}/io") as f:
        counts = dict(line.split(": ") for line in f.read().splitlines())
    if process.wait() != 0:
        sys.exit(f"{' '.join(args[:4])} failed with {process.returncode}")
    return int(counts["syscw"]), printed


def result(measure, figure, target="-", verdict="-"):
    print(f"RESULT\t{measure}\t{figure}\t{target}\t{verdict}", flush=True)


def spread(values):
    return statistics.median(values), min(values), max(values)


def main():
    native_path, cli = sys.argv[1], sys.argv[2]
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 5
    native = ctypes.CDLL(os.path.abspath(native_path))
    for name in ("velquor_i2c_block_ns_per_byte", "velquor_usart_ns_per_byte"):
        getattr(native, name).restype = ctypes.c_double
        getattr(native, name).argtypes = [ctypes.c_double]

    with velquor.Board(simulate=True) as board:
        i2c, usart, session = board.i2c, board.usart, board._session
        block = i2c.read_i2c_block_data(EEPROM, 0, BLOCK)
        assert len(block) == BLOCK and isinstance(block, list)
        line = "A50 M00 A51 R99"
        assert i2c.transfer(line) == bytes(block[:99])

        def session_ns_per_byte(timed):
            # The same work in C++ on this session: enough repeats for MIN_RUN.
            repeats = 1
            while True:
                took = timed(repeats)
                if took < 0:
                    sys.exit("the session's C++ side came back short")
                if took >= MIN_RUN:
                    return took * 1e9 / repeats / BLOCK
                repeats = repeats * 10 if took <= 0 else int(repeats * 1.2 * MIN_RUN / took) + 1

        def block_reads(repeats):
            return session._time_block_read(EEPROM, 0, BLOCK, repeats)

        def usart_rounds(repeats):
            return session._time_usart_round(out, repeats)
        usart.configure(125000)  # a rate the board runs exactly
        usart.start()
        out = bytes([0x41]) * BLOCK

        def usart_round():
            usart.write(out)
            got = usart.read(BLOCK, timeout=5)
            if len(got) != BLOCK:
                sys.exit(f"the USART loopback brought {len(got)} bytes, not {BLOCK}")

        usart_round()
        rows = {"I2C block, list (smbus2) / same session in C++": [], "I2C block, list / core sequence in C++": [],
                "I2C line of 99 bytes, bytes (transfer) / same session in C++": [],
                "USART write and read / same session in C++": [], "USART write and read / core sequences in C++": []}
        figures = {key: [] for key in rows}
        for run in range(runs):
            cxx_i2c = native.velquor_i2c_block_ns_per_byte(MIN_RUN)
            cxx_session = session_ns_per_byte(block_reads)
            py_list = ns_per_call(lambda: i2c.read_i2c_block_data(EEPROM, 0, BLOCK)) / BLOCK
            py_bytes = ns_per_call(lambda: i2c.transfer(line)) / 99
            cxx_usart = native.velquor_usart_ns_per_byte(MIN_RUN)
            cxx_usart_session = session_ns_per_byte(usart_rounds)
            py_usart = ns_per_call(usart_round) / BLOCK
            if cxx_i2c <= 0 or cxx_usart <= 0:
                sys.exit("the C++ side's simulated board did not answer")
            for key, py, cxx in (("I2C block, list (smbus2) / same session in C++", py_list, cxx_session),
                                 ("I2C block, list / core sequence in C++", py_list, cxx_i2c),
                                 ("I2C line of 99 bytes, bytes (transfer) / same session in C++", py_bytes, cxx_session),
                                 ("USART write and read / same session in C++", py_usart, cxx_usart_session),
                                 ("USART write and read / core sequences in C++", py_usart, cxx_usart)):
                rows[key].append(py / cxx)
                figures[key].append((py, cxx))
            print(f"  run {run + 1}: I2C C++ session {cxx_session:.1f} ns/byte, core {cxx_i2c:.1f}, "
                  f"Python list {py_list:.1f}, bytes {py_bytes:.1f}; "
                  f"USART C++ session {cxx_usart_session:.1f} ns/byte, core {cxx_usart:.1f}, Python {py_usart:.1f}")

    # The command line reads at most 99 bytes a line: three lines, one process
    # ("-" for VELQUOR_CLI leaves it out).
    env = {k: v for k, v in os.environ.items() if k != "LD_PRELOAD"}
    lines = ["A50 M00 A51 R99"] * 3
    times = []
    for _ in range(3 if cli != "-" else 0):
        start = time.perf_counter()
        done = subprocess.run([cli, "--simulate", "i2c", "--hex", *lines], capture_output=True, text=True, env=env)
        times.append(time.perf_counter() - start)
        if done.returncode != 0 or len(done.stdout.split()) != 3 * 99:
            sys.exit(f"velquor-cli failed: {done.returncode} {done.stderr.strip()}")
    transact = None
    if cli != "-":
        answer = 250
        calls, printed = write_calls([cli, "--simulate", "usart", "transact", "S " + "A" * answer, "--hex",
                                      "--wait", "50"], env)
        if printed != 3 * answer:
            sys.exit(f"velquor-cli usart transact printed {printed} bytes, not {3 * answer}")
        transact = (calls, answer)
    if times:
        cli_ns = min(times) * 1e9 / (3 * 99)
        print(f"velquor-cli reading 3 x 99 bytes, process start included: {min(times) * 1e3:.1f} ms, "
              f"{cli_ns:.0f} ns per byte")

    for key, ratios in rows.items():
        median, low, high = spread(ratios)
        py = statistics.median(p for p, _ in figures[key])
        cxx = statistics.median(c for _, c in figures[key])
        held = key in ("I2C block, list (smbus2) / same session in C++", "USART write and read / same session in C++")
        result(f"Python / C++ per byte, {key}",
               f"{median:.2f} (min {low:.2f}, max {high:.2f}; {py:.0f} / {cxx:.0f} ns)",
               f"<= {TARGET}" if held else "-", ("PASS" if median <= TARGET else "MISS") if held else "-")
    if times:
        result("I2C byte from the command line (process start included)", f"{cli_ns:.0f} ns")
    if transact:
        calls, answer = transact
        most = answer // 64 + 1
        result(f"velquor-cli usart transact: write(2) calls for a {answer}-byte answer, a line a byte",
               f"{calls} (floor 1, one a line would be {answer})", f"<= {most}", "PASS" if calls <= most else "MISS")


if __name__ == "__main__":
    main()
