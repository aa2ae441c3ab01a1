#!/usr/bin/python3
"""velquor.exe, the window, as a user meets it on Windows: run from the
unpacked zip under Wine on a virtual X server, driven with mouse clicks and
keys (xdotool), checked through its --trace file, the logs it saves and the
clipboard.

Usage: window_under_wine.py FOLDER [unittest arguments]
       FOLDER is the unpacked zip's folder, holding velquor.exe.

The script starts everything it needs itself and removes it again: an X
server (Xvfb) with a window manager (openbox, for close requests and
focus), a fresh Wine prefix with one persistent wineserver. Nothing here
waits for a fixed time: every step polls for what it expects, with a
generous bound.

The window has a fixed layout (fixed geometry and a style sheet that fixes
the tabs' size), so controls are clicked at their places in the client
area, given below as they are built.
"""

import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

FOLDER = None
PROGRAM = ["wine", "velquor.exe"]  # run in FOLDER
ENV = None  # the environment every Wine program runs with
WORK = None  # the temporary folder of this run
SERVICES = []  # X server and window manager, stopped in reverse order
LOGS = []  # their output files

CLIENT_WIDTH, CLIENT_HEIGHT = 504, 362
# Tabs: the five share the 503 px page control, 100 px each with their
# padding and border, so all of them show; the pages start below the 21 px
# tab bar, inside the pane's 1 px border.
TAB_WIDTH, TAB_BAR_HEIGHT = 100, 21
PAGE_LEFT, PAGE_TOP = 1, TAB_BAR_HEIGHT
TABS = {"USART": 0, "SPI": 1, "I2C": 2, "Memory": 3, "About...": 4}

# Places on a bus page (left, top, width, height), relative to the page:
# the settings column's group starts at (3, 0), the transfer group at
# (119, 0) and the button strip at (119, 279).
USART_APPLY = (3 + 3, 221, 104, 41)
USART_START = (3 + 3, 268, 104, 41)
I2C_START = (3 + 3, 268, 104, 41)
ENTRY = (119 + 3, 10, 297, 25)
SAVE = (119 + 295, 279 + 10, 75, 20)
ABOUT_CONTACT = (141, 288, 204, 28)

CONTACT_ADDRESS = "velquor@example.org"
TRACE_LINE = re.compile(r"^[0-9]+\.[0-9]{6} ([WR])((?: [0-9A-F]{2}){10})( FAIL)? # (.+)$")
BOUND = 60  # seconds any one expected thing may take under Wine on a busy machine


def wait_for(what, condition, bound=BOUND):
    """Polls condition() until it gives something true; fails naming what."""
    end = time.monotonic() + bound
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > end:
            raise AssertionError("gave up waiting for " + what)
        time.sleep(0.1)


def run_quietly(args, env=None, **kwargs):
    return subprocess.run(args, env=env or ENV, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120,
                          **kwargs)


def xdotool(*args):
    return run_quietly(["xdotool", *args]).stdout.decode(errors="replace")


def start_service(args, log_name):
    log = open(os.path.join(WORK, log_name), "wb")
    LOGS.append(log)
    process = subprocess.Popen(args, env=ENV, stdout=log, stderr=subprocess.STDOUT)
    SERVICES.append(process)
    return process


def start_x_server():
    read_end, write_end = os.pipe()
    log_name = os.path.join(WORK, "xvfb.log")
    log = open(log_name, "wb")
    LOGS.append(log)
    # Xvfb picks a free display number and writes it to the given descriptor.
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                            stdout=log, stderr=subprocess.STDOUT, pass_fds=(write_end,))
    SERVICES.append(xvfb)
    os.close(write_end)
    with os.fdopen(read_end) as pipe:
        number = pipe.readline().strip()
    if not number:
        with open(log_name, errors="replace") as f:
            raise RuntimeError("Xvfb did not start: " + f.read())
    ENV["DISPLAY"] = ":" + number
    wait_for("the X server", lambda: run_quietly(["xdpyinfo"]).returncode == 0)
    start_service(["openbox"], "openbox.log")
    wait_for("the window manager", lambda: "_NET_SUPPORTING_WM_CHECK(WINDOW)" in run_quietly(
        ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"]).stdout.decode())


def start_wine():
    prefix = os.path.join(WORK, "prefix")
    ENV.update({
        "WINEPREFIX": prefix,
        "WINEDEBUG": "-all",
        "WINEARCH": "win64",
        "WINEDLLOVERRIDES": "mscoree,mshtml=;winemenubuilder.exe=d",
    })
    # Created explicitly, before the X server: a prefix made on the fly by
    # the first program shows that program no HID devices.
    env = dict(ENV)
    env.pop("DISPLAY", None)
    run_quietly(["wineboot", "-i"], env=env)
    run_quietly(["wineserver", "-w"], env=env)
    # One persistent server: programs then start without waiting for
    # Wine's background processes. The server goes on in the background
    # with whatever it was given as output, so it gets none to hold open.
    subprocess.run(["wineserver", "-p"], env=ENV, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=120, check=True)
    os.makedirs(os.path.join(prefix, "drive_c", "velquor-logs"))


def stop_everything():
    if ENV and "WINEPREFIX" in ENV:
        run_quietly(["wineserver", "-k"])
        run_quietly(["wineserver", "-w"])
    for process in reversed(SERVICES):
        process.terminate()
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
    SERVICES.clear()
    for log in LOGS:
        log.close()
    LOGS.clear()
    if WORK:
        shutil.rmtree(WORK, ignore_errors=True)


def setUpModule():
    global ENV, WORK
    for tool in ("wine", "wineserver", "Xvfb", "openbox", "xdotool", "xclip", "xdpyinfo", "xprop"):
        if shutil.which(tool) is None:
            raise RuntimeError(tool + " is missing: run scripts/install-deps.sh --with-windows")
    WORK = tempfile.mkdtemp(prefix="velquor-window-")
    ENV = dict(os.environ)
    ENV.pop("QT_QPA_PLATFORM", None)
    ENV["LC_ALL"] = "C.UTF-8"
    try:
        start_wine()
        start_x_server()
    except BaseException:
        stop_everything()
        raise


def tearDownModule():
    stop_everything()


class Window:
    """One run of velquor.exe with its window."""

    def __init__(self, *args, locale="C.UTF-8", wine_debug=None):
        self.trace_path = os.path.join(WORK, "trace-%d.txt" % time.monotonic_ns())
        self.output_path = self.trace_path.replace("trace-", "output-")
        env = dict(ENV)
        # Wine takes the Windows locale, and with it the ANSI code page, from
        # the Unix locale's name.
        env["LC_ALL"] = locale
        if wine_debug:
            env["WINEDEBUG"] = wine_debug
        self.output = open(self.output_path, "wb")
        self.process = subprocess.Popen(
            [*PROGRAM, *args, "--trace", windows_path(self.trace_path)], cwd=FOLDER, env=env,
            stdout=self.output, stderr=subprocess.STDOUT)
        self.id = wait_for("the window VLQ", self.find_window)

    def find_window(self):
        if self.process.poll() is not None:
            raise AssertionError("velquor.exe ended with %d before its window showed: %s" %
                                 (self.process.returncode, self.output_text()))
        ids = xdotool("search", "--onlyvisible", "--name", "^VLQ$").split()
        return ids[0] if ids else None

    def output_text(self):
        if not self.output.closed:
            self.output.flush()
        with open(self.output_path, "rb") as f:
            return f.read().decode(errors="replace")

    def close(self):
        """Closes the window as a user does (Alt+F4 through the window
        manager) and gives the exit code."""
        self.activate()
        xdotool("key", "alt+F4")
        try:
            return self.process.wait(timeout=BOUND)
        finally:
            self.output.close()

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.output.close()

    def activate(self):
        xdotool("windowactivate", "--sync", self.id)

    def client_size(self):
        shell = dict(line.split("=", 1) for line in xdotool("getwindowgeometry", "--shell", self.id).split())
        return int(shell["WIDTH"]), int(shell["HEIGHT"])

    def click(self, x, y):
        self.activate()
        xdotool("mousemove", "--window", self.id, str(x), str(y), "click", "1")

    def click_tab(self, name):
        """Shows a page as a user does: a click on its tab; the tabs past the
        window's width are reached with the mouse wheel over the tab bar."""
        index = TABS[name]
        last_shown = min(index, CLIENT_WIDTH // TAB_WIDTH - 1)
        self.click(TAB_WIDTH * last_shown + TAB_WIDTH // 2, TAB_BAR_HEIGHT // 2)
        for _ in range(index - last_shown):
            # Wheel down: the next tab.
            xdotool("click", "5")

    def click_on_page(self, place):
        left, top, width, height = place
        self.click(PAGE_LEFT + left + width // 2, PAGE_TOP + top + height // 2)

    def type_line(self, text):
        """Replaces the text of the line with the focus (an entry keeps what
        it sent) and presses Return."""
        xdotool("key", "ctrl+a")
        xdotool("type", "--delay", "40", text)
        xdotool("key", "Return")

    def records(self):
        """The trace so far: (direction, bytes, failed, description) per line."""
        if not os.path.exists(self.trace_path):
            return []
        with open(self.trace_path, encoding="utf-8", errors="replace") as f:
            lines = f.read().splitlines()
        out = []
        for line in lines:
            m = TRACE_LINE.match(line)
            if not m:
                raise AssertionError("malformed trace line: " + line)
            out.append((m.group(1), bytes.fromhex(m.group(2)), bool(m.group(3)), m.group(4)))
        return out

    def wait_for_record(self, pattern, count=1):
        """Waits until count trace lines' descriptions match pattern."""
        regex = re.compile(pattern)
        return wait_for("%d trace line(s) like '%s'" % (count, pattern),
                        lambda: [r for r in self.records() if regex.search(r[3])][count - 1:])

    def save_log(self, save_button, file_name):
        """Clicks a page's Save button, answers the save dialog with a
        Windows path under C:\\velquor-logs and gives the written file's bytes."""
        typed, unix_name = log_path(file_name)
        self.click_on_page(save_button)
        dialog = wait_for("the save dialog", self.other_windows)[0]
        xdotool("windowactivate", "--sync", dialog)
        # The dialog opens with its file name field focused.
        self.type_line(typed)
        wait_for("the save dialog to close", lambda: not self.other_windows())
        wait_for(unix_name, lambda: os.path.exists(unix_name) and os.path.getsize(unix_name) > 0)
        # The file is written in one piece (a temporary file renamed over it).
        with open(unix_name, "rb") as f:
            return f.read()

    def other_windows(self):
        """The program's visible windows besides the main one (a dialog)."""
        return [w for w in xdotool("search", "--onlyvisible", "--name", ".").split() if w != self.id]


def log_path(file_name):
    """Where a log is saved: the path typed into the dialog (a Windows path
    on drive C:) and the same file seen from Linux."""
    return ("C:\\velquor-logs\\" + file_name,
            os.path.join(ENV["WINEPREFIX"], "drive_c", "velquor-logs", file_name))


def windows_path(path):
    # Wine's Z: drive is the Unix root.
    return "Z:" + path.replace("/", "\\")


def received_section(log):
    """The lines of a saved log's received section, without their CR LF."""
    section = log.split(b"***Recieved***\n", 1)[1].split(b"\n\nEND", 1)[0]
    # Each value's line ends in CR LF; the section's last LF went with the split.
    return (section + b"\n").split(b"\r\n")[:-1]


class WindowUnderWine(unittest.TestCase):

    def start(self, *args, **kwargs):
        window = Window(*args, **kwargs)
        self.addCleanup(window.kill)
        return window

    def test_starts_with_its_caption_and_size_and_closes_with_release(self):
        window = self.start("--simulate")
        self.assertEqual(window.client_size(), (CLIENT_WIDTH, CLIENT_HEIGHT))
        # The presence poll found the simulated board.
        window.wait_for_record(r"^board present$")
        self.assertEqual(window.close(), 0, window.output_text())
        records = window.records()
        self.assertEqual(records[0][:2], ("W", bytes([0, 0, 3, 0, 0, 0, 0, 0, 0, 1])))
        writes = [r for r in records if r[0] == "W"]
        self.assertEqual(writes[-1][3], "release", writes[-1])
        self.assertFalse([r for r in records if r[2]], "a failed exchange")

    def test_usart_loopback_and_a_log_in_the_ansi_code_page(self):
        # Under a Russian locale the ANSI code page is Windows-1251: the
        # received bytes E0 and EF are the Cyrillic letters a and pe, and the
        # saved log holds them as those single bytes, not as UTF-8.
        window = self.start("--simulate", locale="ru_RU.UTF-8")
        window.wait_for_record(r"^board present$")
        window.click_on_page(USART_APPLY)
        window.wait_for_record(r"^USART configure ")
        window.click_on_page(USART_START)
        window.wait_for_record(r"^USART start$")
        window.click_on_page(ENTRY)
        window.type_line("S Hi")
        window.wait_for_record(r"^fetch USART value 0x69$")
        window.type_line("E0 EF")
        window.wait_for_record(r"^fetch USART value 0xEF$")
        sent = [r[1][7] for r in window.records() if r[3].startswith("USART transmit")]
        self.assertEqual(sent, [0x48, 0x69, 0xE0, 0xEF])

        log = window.save_log(SAVE, "usart.txt")
        self.assertTrue(log.startswith(b"USART   "), log)
        self.assertIn(b"***Transmitted***\nS Hi\r\nE0 EF\r\n\n", log)
        self.assertEqual(received_section(log), [b"H", b"i", b"\xe0", b"\xef"])
        self.assertTrue(log.endswith(b"\nEND\r\n"), log)
        self.assertEqual(window.close(), 0, window.output_text())

    def test_i2c_read_line(self):
        window = self.start("--simulate")
        window.wait_for_record(r"^board present$")
        window.click_tab("I2C")
        window.click_on_page(I2C_START)
        window.wait_for_record(r"^I2C configure$")
        window.click_on_page(ENTRY)
        window.type_line("A50 M00 A51 R3")
        window.wait_for_record(r"^I2C stop condition$", count=2)
        fetched = [r[1][8] for r in window.records() if r[3].startswith("fetch I2C value")]
        self.assertEqual(len(fetched), 3, window.records())
        # The simulated EEPROM at 50h holds "Hel" from address 0 on.
        self.assertEqual(fetched, list(b"Hel"))

        log = window.save_log(SAVE, "i2c.txt")
        self.assertIn(b"***Transmitted***\nA50 M00 A51 R3\r\n\n", log)
        self.assertEqual(received_section(log), [b"72", b"101", b"108"])
        self.assertEqual(window.close(), 0, window.output_text())

    def test_about_page_label_copies_the_address(self):
        window = self.start("--simulate")
        window.click_tab("About...")
        window.click_on_page(ABOUT_CONTACT)
        wait_for("the address on the clipboard", lambda: run_quietly(
            ["xclip", "-o", "-selection", "clipboard"]).stdout == CONTACT_ADDRESS.encode())
        self.assertEqual(window.close(), 0, window.output_text())

    def test_without_simulate_no_device_and_nothing_written_to_wine_hid_devices(self):
        # Wine's own HID devices (a virtual mouse and keyboard) are listed
        # through the set-up library and HID.DLL, and left alone: neither
        # carries the board's IDs, so neither is opened, and no record goes
        # anywhere.
        window = self.start(wine_debug="-all,trace+hid,trace+setupapi")
        wait_for("the HID interfaces listed with their paths",
                 lambda: "HidD_GetHidGuid" in window.output_text() and
                 window.output_text().count("SetupDiGetDeviceInterfaceDetailA") >= 2)
        # The presence poll has run and found nothing.
        window.wait_for_record(r"^presence poll")
        self.assertEqual(window.close(), 0, window.output_text()[-2000:])
        hid_calls = set(re.findall(r":hid:(HidD_\w+)", window.output_text()))
        self.assertIn("HidD_GetHidGuid", hid_calls)
        self.assertFalse(hid_calls & {"HidD_SetFeature", "HidD_SetOutputReport", "HidD_GetFeature"}, hid_calls)
        self.assertFalse([r for r in window.records() if r[0] == "W" and not r[2]],
                         "a record went to a device")


def main():
    global FOLDER
    if len(sys.argv) < 2 or not os.path.isfile(os.path.join(sys.argv[1], "velquor.exe")):
        sys.exit("usage: window_under_wine.py FOLDER-WITH-velquor.exe [unittest arguments]")
    FOLDER = os.path.abspath(sys.argv[1])
    # A stopped run (ctest's timeout, Ctrl+C) still takes the X server and
    # the Wine prefix away.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    unittest.main(argv=[sys.argv[0], *sys.argv[2:]], verbosity=2)


if __name__ == "__main__":
    main()
