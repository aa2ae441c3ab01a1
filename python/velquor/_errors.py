"""The exceptions velquor raises. Every error from the board's core arrives as
one of these; catch velquor.Error for all of them."""

from typing import Optional


class Error(Exception):
    """Base class of every exception velquor raises."""


class BoardNotFound(Error):
    """No board was found. The message says why when the system can tell,
    for example a device node the user has no permission to open."""


class BoardLost(Error):
    """A board that was found stopped answering: an exchange did not go through
    (unplugged, or taken by another program)."""


class BoardClosed(Error):
    """The board object was used after close() or after its with-block."""


class LineRefused(Error, ValueError):
    """A line refused by its grammar; nothing of it was sent.

    Attributes:
        line: the line as given.
        column: the column (from 1) the refusal names, or None when the
            grammar's message names none.
    """

    line: str
    column: Optional[int]

    def __init__(self, message: str, line: str = "", column: Optional[int] = None) -> None:
        super().__init__(message)
        self.line = line
        self.column = column


class SpeedOutOfRange(Error, ValueError):
    """A USART speed the board cannot be set to: its divisor does not fit the
    board's one byte (2919 to 750000 bit/s)."""


class VerifyFailed(Error):
    """An EEPROM write whose read-back differs from what was written.

    Attributes:
        count: how many bytes differ.
        mismatches: the first differences, as (offset, expected, found).
    """

    count: int
    mismatches: "list[tuple[int, int, int]]"

    def __init__(self, message: str, count: int = 0, mismatches: "list[tuple[int, int, int]] | None" = None) -> None:
        super().__init__(message)
        self.count = count
        self.mismatches = list(mismatches or [])
