#!/usr/bin/env python3
"""velquor-cli in shell pipelines: a listen piped into `head` ends promptly
with the bus stopped, and every JSON form the program writes is read by jq."""

import json
import re
import os
import subprocess
import sys
import tempfile

CLI = sys.argv[1]
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what, file=sys.stderr)


def sh(command, timeout=60):
    return subprocess.run(["/bin/bash", "-o", "pipefail", "-c", command], capture_output=True,
                          timeout=timeout, env=dict(os.environ, CLI=CLI))


def pipeline_into_head(tmp):
    trace = os.path.join(tmp, "head.trace")
    for command, stop in (("spi --role slave listen", "02 00 00"), ("spi --role slave listen --hex --timestamps", "02 00 00")):
        # The simulated outside master keeps sending; head takes one line and
        # goes. pipefail makes the program's code the result.
        r = sh('"$CLI" --simulate --trace %s %s | head -1' % (trace, command), timeout=30)
        check(r.returncode == 0, "%s | head -1 exits 0, got %d: %r" % (command, r.returncode, r.stderr))
        check(len(r.stdout.splitlines()) == 1, "%s: head got its line: %r" % (command, r.stdout))
        with open(trace) as f:
            written = [" ".join(line.split()[2:]) for line in f if line.split()[1] == "W"]
        check(written and written[-1].startswith(stop), "%s: the bus is stopped at the end: %r"
              % (command, written[-1:]))
        os.remove(trace)


def jq(command, expectation, code=0):
    r = sh('"$CLI" %s | jq -c .' % command)
    # pipefail: the program's own code comes through; jq's refusal would be 4 or 5.
    check(r.returncode == code, "%s: exit %d, wanted %d (%r)" % (command, r.returncode, code, r.stderr))
    objects = [json.loads(line) for line in r.stdout.decode().splitlines()]
    check(objects and expectation(objects), "%s: %r" % (command, objects))


def json_forms(tmp):
    script = os.path.join(tmp, "i2c.txt")
    with open(script, "w") as f:
        f.write("A50 M10 D01 02 03\nA50 M10 A51 R3\n")
    jq("--simulate --json list", lambda o: any(x["board"] and x["opens"] for x in o))
    jq("--simulate --json i2c -f " + script, lambda o: o[1]["read"] == [1, 2, 3] and o[1]["line"] == 2)
    jq("--simulate --json --hex spi 'A10h D9Ah' 'A10h R'", lambda o: o[1]["read"] == ["9A"])
    jq("--simulate --json spi --bcd 'A10h D25h' 'A10h R' 'A11h D9Ah' 'A11h R'",
       lambda o: o[1]["read"] == [25] and o[3]["read"] == ["9Ah"])
    jq("--simulate --json usart send 'S Hi'", lambda o: len(o[0]["sent"]) == 2 and o[0]["read"] == [])
    jq("--simulate --json usart transact 'S Hi'", lambda o: o[-1]["answer"] == [72, 105])
    jq("--simulate --json spi --role slave listen --count 2 --timestamps=relative",
       # jq prints 0.000 as 0, so the first stamp may come back as an int.
       lambda o: len(o) == 2 and all(isinstance(x["t"], (int, float)) and isinstance(x["read"], int) for x in o))
    jq("--simulate --json spi --role slave --bcd listen --count 1 --timestamps",
       lambda o: re.fullmatch(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z", o[0]["t"]) and o[0]["read"] == 12)
    jq("--simulate --json usart listen --count 5 --timeout 0.1 --timestamps",
       lambda o: o[-1] == {"error": "0 of 5 values came before the timeout", "exit": 4}, code=4)
    jq("--simulate --json i2c 'A50 M00 A51 Rx'", lambda o: o == [
        {"line": 1, "entry": "A50 M00 A51 Rx", "column": 14, "error": "'x' is not a valid integer value",
         "exit": 3}], code=3)
    jq("--simulate --json spi --mode 7 'A10h R'", lambda o: o[0]["exit"] == 2 and "--mode" in o[0]["error"], code=2)
    jq("--json", lambda o: o == [{"error": "no command given", "exit": 2}], code=2)
    jq("--json i2c -f " + tmp, lambda o: o[0]["exit"] == 2 and "directory" in o[0]["error"], code=2)
    # No hardware board here (the tests run without one): the lookup's error.
    jq("--json i2c 'A50 M00 A51 R1'", lambda o: o[0] == {"error": "no board found", "exit": 1}
       or o[0]["exit"] == 1, code=1)


with tempfile.TemporaryDirectory() as tmp:
    pipeline_into_head(tmp)
    json_forms(tmp)
sys.exit(1 if failures else 0)
