"""pyserial's handler for ``velquor://`` URLs: a serial port on the board's USART.

    import serial
    import velquor  # registers the URL scheme with pyserial

    port = serial.serial_for_url("velquor://", baudrate=115200, timeout=1)
    port.write(b"AT\\r")
    print(port.read(16))

``velquor://?simulate=1`` uses the simulated board (its USART is looped back),
``velquor://?simulate=1&fault=delay=5`` adds one of its faults (repeatable,
named as velquor-cli's --sim-fault), ``velquor://?trace=/tmp/trace.txt``
appends every record to a trace file.

As pyserial's own ports do, a setting refused (a speed the board lacks)
leaves the port as it was, and a setting that does not touch the line
(timeout, write_timeout, ...) sends nothing to the board.
"""

from __future__ import annotations

import urllib.parse
from typing import List, Optional, Tuple

import serial
from serial.serialutil import PortNotOpenError, SerialBase, SerialException

from . import Board, Error

_TRUE = ("1", "true", "yes", "on")


class Serial(SerialBase):
    """A pyserial port backed by the board's USART. Speed, data bits, parity
    and stop bits are pyserial's; a speed the board can only approximate by
    more than 2 % is set with a UserWarning naming its real rate. The modem
    lines, break and flow control do not exist on the board and are ignored."""

    BAUDRATES = (2400, 4800, 9600, 19200, 38400, 57600, 115200, 230400, 250000, 375000, 750000)
    BYTESIZES = (serial.FIVEBITS, serial.SIXBITS, serial.SEVENBITS, serial.EIGHTBITS)
    PARITIES = (serial.PARITY_NONE, serial.PARITY_ODD, serial.PARITY_EVEN)
    STOPBITS = (serial.STOPBITS_ONE, serial.STOPBITS_TWO)

    _board: Optional[Board] = None
    # The line settings the board runs with: (baudrate, bytesize, parity,
    # stopbits), or None before the first configuration.
    _applied: "Optional[Tuple[int, int, str, float]]" = None

    def open(self) -> None:
        """Opens the board and starts its USART with the port's settings."""
        if self._port is None:
            raise SerialException("Port must be configured before it can be used.")
        if self.is_open:
            raise SerialException("Port is already open.")
        simulate, trace, faults = self.from_url(self._port)
        try:
            self._board = Board(simulate=simulate, trace=trace, faults=faults)
        except (Error, ValueError) as e:
            raise SerialException(f"could not open port {self._port}: {e}") from e
        try:
            self._applied = None
            self.is_open = True
            self._reconfigure_port()
            self._board.usart.start()
        except BaseException:
            self.is_open = False
            self._board.close()
            self._board = None
            raise

    def from_url(self, url: str) -> "tuple[bool, Optional[str], List[str]]":
        """Reads ``velquor://[?simulate=1][&fault=NAME...][&trace=FILE]``:
        whether to simulate, the trace file and the simulated board's faults."""
        parts = urllib.parse.urlsplit(url)
        if parts.scheme != "velquor":
            raise SerialException(f"expected a URL of the form velquor://[?simulate=1], not {url!r}")
        if parts.netloc or parts.path not in ("", "/"):
            raise SerialException(f"the board takes no host or path in {url!r}")
        simulate = False
        trace = None
        faults: List[str] = []
        try:
            options = urllib.parse.parse_qs(parts.query, keep_blank_values=True, strict_parsing=bool(parts.query))
        except ValueError as e:
            raise SerialException(f"cannot read the options of {url!r}: {e}") from e
        for option, values in options.items():
            if option == "simulate":
                simulate = values[-1].lower() in _TRUE
            elif option == "trace":
                trace = values[-1]
            elif option == "fault":
                faults.extend(values)
            else:
                raise SerialException(f"unknown option {option!r} in {url!r}")
        return simulate, trace, faults

    def _reconfigure_port(self) -> None:
        """Sends the port's settings to the board (pyserial calls this when a
        setting changes on an open port)."""
        if self._board is None:
            return
        line = (int(self._baudrate), self._bytesize, self._parity, self._stopbits)
        if line == self._applied:
            # Only a setting off the line changed (timeout, write_timeout).
            return
        try:
            self._board.usart.configure(
                baudrate=line[0],
                bytesize=line[1],
                parity=line[2],
                stopbits=line[3],
            )
        except BaseException:
            # Refused: the port keeps the settings the board runs with.
            if self._applied is not None:
                self._baudrate, self._bytesize, self._parity, self._stopbits = self._applied
            raise
        self._applied = line

    def close(self) -> None:
        """Stops the USART and releases the board."""
        if self._board is not None:
            board, self._board = self._board, None
            try:
                if not board.closed:
                    board.usart.stop()
            except Error:
                pass
            finally:
                board.close()
        self.is_open = False

    def _usart(self):
        if not self.is_open or self._board is None:
            raise PortNotOpenError()
        return self._board.usart

    @property
    def in_waiting(self) -> int:
        """Received bytes ready to be read."""
        return self._usart().in_waiting

    def read(self, size: int = 1) -> bytes:
        """Up to size bytes, waiting as the port's timeout says (None: until
        all came, 0: not at all, seconds: at most that long)."""
        usart = self._usart()
        return usart.read(size, self._timeout)

    def write(self, data) -> int:
        """Transmits the bytes; returns how many."""
        usart = self._usart()
        return usart.write(serial.serialutil.to_bytes(data))

    def flush(self) -> None:
        """Every byte is handed to the board as it is written: nothing to wait for."""
        self._usart()

    def reset_input_buffer(self) -> None:
        """Discards received bytes not read yet."""
        self._usart().reset_input_buffer()

    def reset_output_buffer(self) -> None:
        """Nothing is held back on the way out: nothing to discard."""
        self._usart()

    @property
    def out_waiting(self) -> int:
        """Always 0: writes go to the board at once."""
        return 0

    def _update_break_state(self) -> None:
        self._usart()

    def _update_rts_state(self) -> None:
        self._usart()

    def _update_dtr_state(self) -> None:
        self._usart()

    @property
    def cts(self) -> bool:
        self._usart()
        return True

    @property
    def dsr(self) -> bool:
        self._usart()
        return True

    @property
    def ri(self) -> bool:
        self._usart()
        return False

    @property
    def cd(self) -> bool:
        self._usart()
        return True
