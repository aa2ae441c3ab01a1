#!/usr/bin/python3
"""velquor-cli.exe as a user meets it on Windows: run under Wine, command line
in, standard output, standard error and exit code out.

Usage: cli_under_wine.py PATH/velquor-cli.exe [unittest arguments]

The Wine environment (WINEPREFIX, WINEDEBUG, a running wineserver) comes from
the caller, scripts/test-windows.sh.
"""

import json
import os
import socket
import subprocess
import sys
import tempfile
import time
import unittest

EXE = None

# Wine takes the Windows locale, and with it the ANSI code page, from the
# Unix locale's name, installed or not: C gives Windows-1252, ru_RU
# Windows-1251. Only an installed locale decodes non-ASCII arguments, so
# Cyrillic text reaches the program through script files.
LATIN = {"LC_ALL": "C.UTF-8"}
CYRILLIC = {"LC_ALL": "ru_RU.UTF-8"}


def wine_env(env=None):
    full_env = dict(os.environ)
    full_env.update(LATIN)
    full_env.update(env or {})
    return full_env


def run(*args, env=None, stdin=None, cwd=None):
    return subprocess.run(["wine", EXE, *args], input=stdin, capture_output=True, env=wine_env(env), cwd=cwd,
                          timeout=120)


def windows_path(path):
    # Wine's Z: drive is the Unix root.
    return "Z:" + path.replace("/", "\\")


def sent_records(result):
    """The records of every entry of a --json run, one list per entry."""
    return [json.loads(line)["sent"] for line in result.stdout.decode().splitlines()]


class CliUnderWine(unittest.TestCase):

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)

    def script(self, name, data):
        path = os.path.join(self.tmp.name, name)
        with open(path, "wb") as f:
            f.write(data)
        return windows_path(path)

    def test_version(self):
        r = run("--version")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stdout, b"velquor-cli 1.0\n")

    def test_every_bus_command_on_the_simulated_board(self):
        # (arguments, exit code, standard output). Output lines end in LF as
        # on Linux: standard output is binary.
        cases = [
            (["i2c", "A50h M00h A51h R3"], 0, b"72\n101\n108\n"),
            (["i2c", "--hex", "A50h M00h A51h R2"], 0, b"48\n65\n"),
            (["usart", "--speed", "115200", "send", "S Hi", "0D 0A", "7"], 0, b""),
            # The simulated USART is a loopback: what goes out comes back.
            (["usart", "transact", "S AT", "0D", "--wait", "100"], 0, b"AT\r"),
            (["usart", "listen", "--hex", "--timeout", "0.2"], 0, b""),
            (["spi", "--role", "master", "A10h D25h"], 0, b""),
            # The simulated outside master sends 12h 34h 56h 78h.
            (["spi", "--role", "slave", "listen", "--hex", "--count", "4"], 0, b"12\n34\n56\n78\n"),
        ]
        for args, code, out in cases:
            with self.subTest(args=args):
                r = run("--simulate", *args)
                self.assertEqual(r.returncode, code, r.stderr)
                self.assertEqual(r.stdout, out)

    def test_json_reports_each_entry_as_one_object_a_line(self):
        r = run("--simulate", "--json", "i2c", "A50h M00h A51h R2", "A50h M00h D41h")
        self.assertEqual(r.returncode, 0, r.stderr)
        lines = r.stdout.decode().split("\n")
        self.assertEqual(lines[-1], "")
        objects = [json.loads(line) for line in lines[:-1]]
        self.assertEqual([o["line"] for o in objects], [1, 2])
        self.assertEqual(objects[0]["read"], [72, 101])
        self.assertEqual(objects[1]["read"], [])
        for o in objects:
            self.assertTrue(o["sent"])
            for record in o["sent"]:
                self.assertRegex(record, r"^[0-9A-F]{2}( [0-9A-F]{2}){9}$")

    def test_script_with_crlf_line_ends_comments_and_a_byte_order_mark(self):
        path = self.script("read.txt", b"\xef\xbb\xbfA50h M00h A51h R1\r\n# the next one reads two\r\n\r\n"
                                       b"A50h M00h A51h R2\r\n")
        r = run("--simulate", "i2c", "-f", path)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stdout, b"72\n72\n101\n")

    def test_script_from_standard_input(self):
        r = run("--simulate", "i2c", "-f", "-", stdin=b"A50h M00h A51h R1\r\n")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stdout, b"72\n")

    def test_refusals_and_their_exit_codes(self):
        # (arguments, exit code, text in standard error); none sends anything.
        cases = [
            (["--simulate", "frobnicate"], 2, "frobnicate"),
            (["--simulate", "i2c"], 2, "needs LINE arguments"),
            (["--simulate", "i2c", "-f", "Z:\\no\\such\\script.txt"], 2, "cannot read"),
            (["--simulate", "i2c", "A50h M00h A51h R1", "A50h Q"], 3, "line 2"),
            (["--simulate", "usart", "send", "7", "ABC"], 3, "line 2: Hex group at column 1"),
            (["i2c", "A50h M00h A51h R1"], 1, "no board found"),
        ]
        for args, code, text in cases:
            with self.subTest(args=args):
                r = run(*args)
                self.assertEqual(r.returncode, code, r.stderr)
                self.assertEqual(r.stdout, b"")
                self.assertIn(text, r.stderr.decode())

    def test_list_goes_through_the_windows_hid_path(self):
        # Wine offers a virtual mouse and keyboard; neither is the board.
        r = run("list")
        self.assertEqual(r.returncode, 1)
        self.assertEqual(r.stdout, b"")
        self.assertIn("no board found (2 HID interfaces examined)", r.stderr.decode())

    def test_pseudo_terminal_bridge_is_refused_and_its_help_says_why(self):
        r = run("--simulate", "usart", "bridge")
        self.assertEqual(r.returncode, 2)
        self.assertEqual(r.stdout, b"")
        self.assertIn("needs --listen on Windows", r.stderr.decode())
        h = run("usart", "bridge", "--help")
        self.assertEqual(h.returncode, 0)
        self.assertIn(b"needs --listen on Windows", h.stdout)

    def test_network_bridge_relays_a_raw_client(self):
        # The simulated USART echoes; a client that does not negotiate gets
        # raw bytes both ways.
        p = subprocess.Popen(["wine", EXE, "--simulate", "usart", "bridge", "--listen", "0"],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=wine_env())
        try:
            address = p.stdout.readline().decode().strip()
            host, port = address.rsplit(":", 1)
            self.assertEqual(host, "127.0.0.1")
            with socket.create_connection((host, int(port)), timeout=30) as client:
                time.sleep(0.6)  # past the wait for RFC 2217 negotiation
                client.sendall(b"ping")
                echoed = b""
                deadline = time.monotonic() + 30
                while len(echoed) < 4 and time.monotonic() < deadline:
                    echoed += client.recv(16)
            self.assertEqual(echoed, b"ping")
        finally:
            p.kill()
            p.communicate(timeout=60)

    def test_text_is_sent_in_the_ansi_code_page(self):
        # A text entry sends the same records as the hex entry of its bytes
        # in the system's code page; a character the code page lacks is '?',
        # never a look-alike (U+0101 would otherwise become 'a').
        cases = [
            (LATIN, "S \u00e9\u20ac", "E9 80"),
            (LATIN, "S \u0416\u0101", "3F 3F"),
            (CYRILLIC, "S \u0416\u0451\u20ac", "C6 B8 88"),
            (CYRILLIC, "S \u00e9", "3F"),
        ]
        for env, text, hex_entry in cases:
            with self.subTest(env=env, text=text):
                path = self.script("text.txt", (text + "\r\n" + hex_entry + "\r\n").encode())
                r = run("--simulate", "--json", "usart", "send", "-f", path, env=env)
                self.assertEqual(r.returncode, 0, r.stderr)
                from_text, from_hex = sent_records(r)
                self.assertEqual(from_text, from_hex)

    def test_arguments_keep_characters_outside_the_ansi_code_page(self):
        # Read from the wide command line: 'é' arrives as one character
        # (Windows-1252 has it), and so does the euro sign.
        r = run("--simulate", "--json", "usart", "send", "S \u00e9\u20ac", "E9 80")
        self.assertEqual(r.returncode, 0, r.stderr)
        from_text, from_hex = sent_records(r)
        self.assertEqual(from_text, from_hex)
        self.assertEqual(json.loads(r.stdout.decode().splitlines()[0])["entry"], "S \u00e9\u20ac")

    def test_trace_file_with_a_name_outside_the_ansi_code_page(self):
        name = "\u0442\u0440\u0430\u0441\u0441\u0430.txt"
        r = run("--simulate", "--trace", windows_path(os.path.join(self.tmp.name, name)), "i2c",
                "A50h M00h A51h R1")
        self.assertEqual(r.returncode, 0, r.stderr)
        with open(os.path.join(self.tmp.name, name), "rb") as f:
            trace = f.read()
        self.assertIn(b" W ", trace)
        self.assertIn(b" R ", trace)
        self.assertNotIn(b"\r", trace)


if __name__ == "__main__":
    EXE = sys.argv.pop(1)
    unittest.main()
