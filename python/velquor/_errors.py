"""The exceptions velquor raises. Every error from the board's core arrives as
one of these; catch velquor.Error for all of them.

As smbus2 and pyserial scripts expect, a missing board and a failed exchange
are also OSError, with an errno: ``except OSError`` goes on working after a
script moves over to velquor.

    Error
    +-- BoardNotFound (OSError, errno ENODEV)   no board found
    +-- BoardLost     (OSError, errno EIO)      an exchange did not go through
    +-- NoReply       (OSError, errno EIO)      an SPI read request never answered
    +-- SmbusError    (OSError, errno EBADMSG   a wrong PEC,
    |                                 EPROTO)   a block count outside 1-32
    +-- BoardClosed                             used after close()
    +-- LineRefused   (ValueError)              a line its grammar refuses
    +-- SpeedOutOfRange (ValueError)            a USART speed the board lacks
    +-- VerifyFailed                            an EEPROM read-back differs
"""

import errno as _errno
from typing import Optional


class Error(Exception):
    """Base class of every exception velquor raises."""


class _SystemError(Error, OSError):
    """An Error that is also an OSError with an errno. str() is the message
    alone; .errno and .strerror are set as OSError sets them."""

    _errno = _errno.EIO

    def __init__(self, message: str = "") -> None:
        OSError.__init__(self, self._errno, message)

    def __str__(self) -> str:
        return str(self.strerror)


class BoardNotFound(_SystemError):
    """No board was found (OSError, errno ENODEV). The message says why when
    the system can tell, for example a device node the user has no permission
    to open."""

    _errno = _errno.ENODEV


class BoardLost(_SystemError):
    """A board that was found stopped answering: an exchange did not go
    through (unplugged, or taken by another program). OSError, errno EIO; the
    message carries the system's reason when it gave one."""


class NoReply(_SystemError):
    """The board did not answer an SPI read request: the exchanges went
    through, but its value never came (OSError, errno EIO)."""


class SmbusError(_SystemError):
    """An SMBus transaction whose bytes came but do not hold together
    (OSError): a PEC byte that differs from the one computed (errno EBADMSG,
    as the Linux SMBus layer reports it), or a block count outside 1 to 32
    (errno EPROTO)."""

    _errno = _errno.EBADMSG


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
