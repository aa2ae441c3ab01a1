#!/usr/bin/python3
"""One I2C byte read from Python beside the same read from C++ and from
velquor-cli, on the simulated board: a 256-byte block read from the EEPROM.

Usage: python_i2c_bench.py CXX_BENCH VELQUOR_CLI   (PYTHONPATH: the built package)
Prints the figures and RESULT lines as the other benchmarks do; target:
Python <= 1.2 x C++ per byte, measured in one process (same_process_ratio):
the machine's speed drifts too much between processes for a ratio of two.
"""

import os
import statistics
import subprocess
import sys
import time

import velquor

BLOCK = 256
EEPROM = 0x28  # 7-bit; address bytes 50/51
TARGET = 1.2


def ns_per_call(f, min_run=0.05, runs=5):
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


def same_process_ratio(board, repeats=21, calls=500):
    """Python's block read against the same read in C++, in this process:
    runs of calls reads taken in turn, C++ then Python, repeats times, so a
    change of the machine's speed falls on both alike. Both are timed in the
    process's CPU time: on a shared machine the wall clock counts the time
    other programs ran. Returns the ns per byte of each (best run) and the
    ratios of the pairs (min, median, max)."""
    session, i2c = board._session, board.i2c
    cxx, python, ratios = [], [], []
    for _ in range(repeats):
        start = time.process_time()
        session._time_block_read(EEPROM, 0, BLOCK, calls)
        c = time.process_time() - start
        start = time.process_time()
        for _ in range(calls):
            i2c.read_i2c_block_data(EEPROM, 0, BLOCK)
        p = time.process_time() - start
        cxx.append(c * 1e9 / calls / BLOCK)
        python.append(p * 1e9 / calls / BLOCK)
        ratios.append(p / c)
    return min(cxx), min(python), (min(ratios), statistics.median(ratios), max(ratios))


def result(measure, figure, target="-", verdict="-"):
    print(f"RESULT\t{measure}\t{figure}\t{target}\t{verdict}", flush=True)


def main():
    cxx_bench, cli = sys.argv[1], sys.argv[2]
    # The programs run as built: a library preloaded for this interpreter is not theirs.
    env = {k: v for k, v in os.environ.items() if k != "LD_PRELOAD"}

    out = subprocess.run([cxx_bench], check=True, capture_output=True, text=True, env=env).stdout
    sys.stdout.write(out)
    cxx = next(float(line.split("\t")[2].split()[0]) for line in out.splitlines() if line.startswith("RESULT"))

    with velquor.Board(simulate=True) as board:
        i2c = board.i2c
        block = i2c.read_i2c_block_data(EEPROM, 0, BLOCK)
        assert len(block) == BLOCK
        python = ns_per_call(lambda: i2c.read_i2c_block_data(EEPROM, 0, BLOCK)) / BLOCK
        same_cxx, same_python, (low, median, high) = same_process_ratio(board)
    print(f"256-byte I2C block read from Python: {python * BLOCK:.0f} ns, {python:.1f} ns per byte")
    print(f"in one process, interleaved: C++ {same_cxx:.1f} ns per byte, Python {same_python:.1f} ns per byte; "
          f"Python / C++ min {low:.2f}, median {median:.2f}, max {high:.2f}")

    # The command line reads at most 99 bytes a line: three lines, one process.
    lines = ["A50 M00 A51 R99"] * 3
    runs = []
    for _ in range(5):
        start = time.perf_counter()
        done = subprocess.run([cli, "--simulate", "i2c", "--hex", *lines], capture_output=True, text=True, env=env)
        runs.append(time.perf_counter() - start)
        if done.returncode != 0 or len(done.stdout.split()) != 3 * 99:
            sys.exit(f"velquor-cli failed: {done.returncode} {done.stderr.strip()}")
    cli_ns = min(runs) * 1e9 / (3 * 99)
    print(f"velquor-cli reading 3 x 99 bytes, process start included: {min(runs) * 1e3:.1f} ms, "
          f"{cli_ns:.0f} ns per byte")

    ratio = median
    result("I2C byte of a 256-byte block read, Python", f"{python:.1f} ns")
    result("I2C byte of a 256-byte block read, C++ (separate process)", f"{cxx:.1f} ns")
    result("I2C byte from the command line (process start included)", f"{cli_ns:.0f} ns")
    result("I2C byte read, Python / C++ (one process, median)", f"{ratio:.2f} x", f"<= {TARGET} x", "PASS" if ratio <= TARGET else "MISS")


if __name__ == "__main__":
    main()
