"""Drive the USB USART/SPI/I2C adapter board from Python.

    import velquor

    with velquor.Board() as board:              # the real board
        board.usart.configure(baudrate=115200)
        board.usart.start()
        board.usart.write(b"hello")
        print(board.usart.read(5, timeout=1.0))

        print(board.i2c.read_i2c_block_data(0x50, 0x00, 16))   # 7-bit address

    with velquor.Board(simulate=True) as board:  # the simulated board
        ...

The same message sequences as the window and velquor-cli go to the board.
Importing velquor also registers the ``velquor://`` URL with pyserial, so
``serial.serial_for_url("velquor://")`` gives a pyserial port on the board's
USART (``velquor://?simulate=1`` on the simulated board).

Exceptions: velquor.Error and its subclasses BoardNotFound, BoardLost,
NoReply, SmbusError, BoardClosed, LineRefused (with .line and .column),
SpeedOutOfRange and VerifyFailed. A missing board and failed exchanges are
OSError too (errno ENODEV, EIO), as smbus2 and pyserial scripts expect.

24-series EEPROMs and a DS1307-style clock on the I2C bus:

    eeprom = board.eeprom(part="24c256", address=0x50)
    eeprom.write(b"calibration", offset=0x100)      # read back and compared
    assert eeprom.verify(b"calibration", offset=0x100)
    print(board.rtc.get())                          # a datetime

Every exchange with the board runs without the interpreter lock, so other
Python threads go on while one waits on the board; calls from several
threads are serialised on the one device link.
"""

from __future__ import annotations

import datetime
import errno
import os
import warnings
from typing import Iterable, Iterator, List, Optional, Sequence, Tuple, Union

from . import _velquor
from ._errors import (BoardClosed, BoardLost, BoardNotFound, Error, LineRefused, NoReply, SmbusError,
                      SpeedOutOfRange, VerifyFailed)

__all__ = [
    "Board",
    "Usart",
    "Spi",
    "I2c",
    "Eeprom",
    "Rtc",
    "SMBus",
    "i2c_msg",
    "DeviceEntry",
    "list_devices",
    "Error",
    "BoardNotFound",
    "BoardLost",
    "BoardClosed",
    "NoReply",
    "SmbusError",
    "LineRefused",
    "SpeedOutOfRange",
    "VerifyFailed",
    "eeprom_parts",
    "read_memory_file",
    "write_memory_file",
    "SPI_SPEEDS_KHZ",
    "SPEED_TOLERANCE",
]

__version__ = _velquor.__version__

DeviceEntry = _velquor.DeviceEntry

#: The SPI clock rates the board offers, in kHz, in the order of its speed code.
SPI_SPEEDS_KHZ: Tuple[float, ...] = _velquor.SPI_SPEEDS_KHZ

#: A USART speed further than this fraction from the board's real rate
#: (750000 / (divisor + 1) bit/s) is set with a UserWarning.
SPEED_TOLERANCE: float = _velquor.SPEED_TOLERANCE

_PARITIES = {"N": 0, "O": 1, "E": 2}
_SPI_ROLES = {"slave": 0, "master": 1}
_SPI_METHODS = {"direct": 0, "inverse": 1}

BytesLike = Union[bytes, bytearray, memoryview, Iterable[int]]


def list_devices(simulate: bool = False, faults: Sequence[str] = ()) -> List[DeviceEntry]:
    """Every HID interface with the board's USB IDs, as ``velquor-cli list``
    shows them: for each its path, whether it is the board, and either its
    description or, when it cannot be opened, the reason (for example
    "permission denied"). simulate=True lists the simulated set-up, with the
    faults named as for Board()."""
    return _velquor.list_devices(simulate, list(faults))


def _byte(value: int, what: str) -> int:
    if not isinstance(value, int) or isinstance(value, bool) or not 0 <= value <= 0xFF:
        raise ValueError(f"{what} must be an integer from 0 to 255, not {value!r}")
    return value


def _word(value: int, what: str = "value") -> int:
    if not isinstance(value, int) or isinstance(value, bool) or not 0 <= value <= 0xFFFF:
        raise ValueError(f"{what} must be an integer from 0 to 0xFFFF, not {value!r}")
    return value


def _data(data: Union[int, BytesLike], what: str = "data") -> bytes:
    if isinstance(data, int) and not isinstance(data, bool):
        return bytes([_byte(data, what)])
    if isinstance(data, (bytes, bytearray, memoryview)):
        return bytes(data)
    if isinstance(data, str):
        # smbus2 takes text as its characters' codes.
        return bytes(_byte(ord(c), what) for c in data)
    return bytes(_byte(v, what) for v in data)


def _address(address: int) -> int:
    # The range is core's to check; only what is no integer is refused here.
    if not isinstance(address, int) or isinstance(address, bool):
        raise TypeError(f"an I2C address is an integer (7-bit), not {address!r}")
    return address


class Usart:
    """The board's USART, as ``board.usart``.

    Configure it with pyserial's names and values, start it, then write and
    read bytes. Received bytes are fetched from the board into an input
    buffer whenever read() or in_waiting asks.
    """

    def __init__(self, session: _velquor.Session) -> None:
        self._session = session

    def configure(
        self,
        baudrate: int = 9600,
        bytesize: int = 8,
        parity: str = "N",
        stopbits: Union[int, float] = 1,
        synchronous: bool = False,
    ) -> float:
        """Sends the line settings to the board and returns the speed it really
        runs at.

        baudrate: bit/s, 2919 to 750000 (SpeedOutOfRange otherwise). The board
        runs at 750000 / (divisor + 1) bit/s; a speed more than 2 % from that
        rate is set with a UserWarning naming the real rate.
        bytesize: data bits, 5 to 9. parity: "N", "O" or "E" (pyserial's
        PARITY_NONE, PARITY_ODD, PARITY_EVEN). stopbits: 1 or 2.
        synchronous: the board's synchronous mode instead of asynchronous.
        """
        if not isinstance(baudrate, int) or isinstance(baudrate, bool):
            raise TypeError(f"baudrate must be an integer, not {baudrate!r}")
        if bytesize not in (5, 6, 7, 8, 9):
            raise ValueError(f"bytesize must be 5 to 9, not {bytesize!r}")
        if parity not in _PARITIES:
            raise ValueError(f"parity must be 'N', 'O' or 'E', not {parity!r}")
        if stopbits not in (1, 2):
            raise ValueError(f"stopbits must be 1 or 2, not {stopbits!r}")
        real, warning = _velquor.usart_rate(baudrate)
        if warning:
            warnings.warn(warning, UserWarning, stacklevel=2)
        self._session.usart_configure(baudrate, bytesize, int(stopbits) - 1, _PARITIES[parity], int(bool(synchronous)))
        return real

    def start(self) -> None:
        """Starts the board's USART with the settings last configured."""
        self._session.usart_start()

    def stop(self) -> None:
        """Stops the board's USART."""
        self._session.usart_stop()

    def write(self, data: BytesLike) -> int:
        """Transmits the bytes in order; returns how many."""
        payload = _data(data)
        self._session.usart_write(payload)
        return len(payload)

    def read(self, size: int = 1, timeout: Optional[float] = None) -> bytes:
        """Up to size received bytes. timeout None waits until size bytes have
        come, 0 returns what is there now, a number of seconds waits at most
        that long (pyserial's meaning). Ctrl+C ends a wait."""
        if size < 0:
            raise ValueError("size must not be negative")
        if timeout is not None and timeout < 0:
            raise ValueError("timeout must not be negative")
        return self._session.usart_read(size, timeout)

    @property
    def in_waiting(self) -> int:
        """The number of received bytes ready to be read."""
        return self._session.usart_in_waiting()

    def reset_input_buffer(self) -> None:
        """Discards every received byte not read yet."""
        self._session.usart_reset_input()


class Spi:
    """The board's SPI, as ``board.spi``: a master reading and writing a
    memory-style device by address, or a slave listening to an outside master.
    """

    def __init__(self, session: _velquor.Session) -> None:
        self._session = session
        self._role: Optional[str] = None

    def configure(self, role: str = "master", speed: float = 750, mode: int = 0, method: str = "direct") -> None:
        """Sets up and starts the SPI.

        role: "master" or "slave". speed: the clock in kHz, one of
        SPI_SPEEDS_KHZ (3000, 750, 187.5, 93.75, 6000, 1500, 375).
        mode: SPI mode 0 to 3 (clock polarity and phase). method: "direct" or
        "inverse".
        """
        if role not in _SPI_ROLES:
            raise ValueError(f"role must be 'master' or 'slave', not {role!r}")
        if mode not in (0, 1, 2, 3):
            raise ValueError(f"mode must be 0 to 3, not {mode!r}")
        if method not in _SPI_METHODS:
            raise ValueError(f"method must be 'direct' or 'inverse', not {method!r}")
        self._session.spi_configure(speed, _SPI_ROLES[role], mode, _SPI_METHODS[method])
        self._role = role

    def stop(self) -> None:
        """Stops the SPI."""
        self._session.spi_stop()
        self._role = None

    def write(self, address: int, data: Union[int, BytesLike]) -> None:
        """Writes a byte, or each byte of data in turn, to the one address."""
        self._session.spi_write(_byte(address, "address"), _data(data))

    def read(self, address: int, count: int = 1) -> bytes:
        """Reads count bytes from the address, one read request each."""
        if count < 0:
            raise ValueError("count must not be negative")
        return self._session.spi_read(_byte(address, "address"), count)

    def listen(self, timeout: float = 1.0, count: Optional[int] = None) -> bytes:
        """As slave: the bytes an outside master sends within timeout seconds
        (returns early once count bytes came, when count is given). The
        timeout is velquor-cli's listen rule: it is looked at before each
        poll, so listen(0) returns at once without asking the board; a few
        milliseconds take what waits."""
        if self._role != "slave":
            raise Error("the SPI listens as slave: configure(role='slave') first")
        if timeout < 0:
            raise ValueError("timeout must not be negative")
        return self._session.spi_listen(timeout, count)


class i2c_msg:
    """One message of an i2c_rdwr() transaction, as smbus2's i2c_msg:
    ``i2c_msg.write(address, data)`` or ``i2c_msg.read(address, length)``.
    After i2c_rdwr(), a read message holds what came: ``list(msg)`` or
    ``bytes(msg)``. Attributes addr, flags (I2C_M_RD for a read), len, buf."""

    I2C_M_RD = 0x0001

    def __init__(self, addr: int, flags: int, length: int, buf: bytes = b"") -> None:
        self.addr = addr
        self.flags = flags
        self.len = length
        self.buf = buf

    @classmethod
    def read(cls, address: int, length: int) -> "i2c_msg":
        """A message reading length bytes from the device."""
        if not isinstance(length, int) or length < 0:
            raise ValueError(f"length must be a non-negative integer, not {length!r}")
        return cls(_address(address), cls.I2C_M_RD, length, bytes(length))

    @classmethod
    def write(cls, address: int, buf: BytesLike) -> "i2c_msg":
        """A message writing the bytes (a str as its characters' codes, as smbus2 takes it)."""
        data = _data(buf)
        return cls(_address(address), 0, len(data), data)

    def __iter__(self) -> Iterator[int]:
        return iter(self.buf[: self.len])

    def __len__(self) -> int:
        return self.len

    def __bytes__(self) -> bytes:
        return bytes(self.buf[: self.len])

    def __repr__(self) -> str:
        kind = "read" if self.flags & self.I2C_M_RD else "write"
        return f"i2c_msg({kind}, addr=0x{self.addr:02X}, len={self.len}, buf={bytes(self)!r})"


class I2c:
    """The board's I2C bus, as ``board.i2c``, with smbus2's method names.

    The smbus-style methods take 7-bit device addresses as smbus2 and
    i2c-tools do (0x50 for an EEPROM whose address bytes are 0xA0/0xA1), from
    0x03 to 0x77; set ``all_addresses = True`` to reach 0x00-0x7F on purpose,
    as i2c-tools' -a does. transfer() takes the I2C page's line syntax, which
    writes whole address bytes instead (A0 and A1 for that EEPROM). The bus
    is started on first use. The force argument is accepted for smbus2's
    sake and has no effect.

    What the board cannot do, and what follows for smbus2's calls:

    - It has no repeated start. Where SMBus turns the bus around from writing
      to reading (the register reads, process_call, block_process_call,
      i2c_rdwr between messages) the write ends with a stop and the read
      begins with a new start. Devices with a register pointer accept that.
    - It reports no acknowledge. A device that is not there reads as 0xFF and
      a write to it raises nothing; write_quick() puts the address on the bus
      but cannot tell whether anything answered.

    pec: with ``pec = True`` (smbus2's attribute), every SMBus call but
    write_quick and the I2C block calls carries the packet error code, a
    CRC-8 computed here; a read whose PEC differs raises SmbusError (an
    OSError with errno EBADMSG).
    """

    def __init__(self, session: _velquor.Session) -> None:
        self._session = session
        self._started = False
        self._pec = False
        #: Whether 7-bit addresses outside 0x03-0x77 are taken (i2c-tools' -a).
        self.all_addresses = False

    @property
    def pec(self) -> bool:
        """Whether the SMBus calls carry a packet error code (smbus2's pec)."""
        return self._pec

    @pec.setter
    def pec(self, enable: bool) -> None:
        self._pec = bool(enable)

    def enable_pec(self, enable: bool = True) -> None:
        """smbus2's enable_pec(): the same as setting pec."""
        self.pec = enable

    def start(self) -> None:
        """Enables the board's I2C (done by the first transfer otherwise)."""
        self._session.i2c_configure()
        self._started = True

    def stop(self) -> None:
        """Disables the board's I2C."""
        self._session.i2c_disable()
        self._started = False

    def _ready(self) -> None:
        if not self._started:
            self.start()

    def _smbus(self, call: str, i2c_addr: int, register: int = 0, value: int = 0, data: bytes = b""):
        address = _address(i2c_addr)
        self._ready()
        return self._session.smbus(call, address, self.all_addresses, register, value, data, self._pec)

    def write_quick(self, i2c_addr: int, force: Optional[bool] = None) -> None:
        """The SMBus quick command: the device's address with the write bit,
        and nothing else. The board reports no acknowledge, so this cannot
        tell whether a device is there (i2cdetect's way of looking)."""
        self._smbus("quick", i2c_addr)

    def read_byte(self, i2c_addr: int, force: Optional[bool] = None) -> int:
        """Reads one byte from the device, without a register."""
        return self._smbus("receive_byte", i2c_addr)

    def write_byte(self, i2c_addr: int, value: int, force: Optional[bool] = None) -> None:
        """Writes one byte to the device, without a register."""
        self._smbus("send_byte", i2c_addr, value=_byte(value, "value"))

    def read_byte_data(self, i2c_addr: int, register: int, force: Optional[bool] = None) -> int:
        """Reads the byte at a register."""
        return self._smbus("read_byte", i2c_addr, _byte(register, "register"))

    def write_byte_data(self, i2c_addr: int, register: int, value: int, force: Optional[bool] = None) -> None:
        """Writes a byte to a register."""
        self._smbus("write_byte", i2c_addr, _byte(register, "register"), _byte(value, "value"))

    def read_word_data(self, i2c_addr: int, register: int, force: Optional[bool] = None) -> int:
        """Reads two bytes from a register as a little-endian word."""
        return self._smbus("read_word", i2c_addr, _byte(register, "register"))

    def write_word_data(self, i2c_addr: int, register: int, value: int, force: Optional[bool] = None) -> None:
        """Writes a word to a register, low byte first."""
        self._smbus("write_word", i2c_addr, _byte(register, "register"), _word(value))

    def process_call(self, i2c_addr: int, register: int, value: int, force: Optional[bool] = None) -> int:
        """Writes a word to a register and reads the device's word answer
        (with a stop and a new start between: the board has no repeated start)."""
        return self._smbus("process_call", i2c_addr, _byte(register, "register"), _word(value))

    def read_block_data(self, i2c_addr: int, register: int, force: Optional[bool] = None) -> List[int]:
        """Reads an SMBus block from a register: the device sends its length
        (1 to 32) first. A length outside that raises SmbusError (errno EPROTO)."""
        return self._smbus("read_block", i2c_addr, _byte(register, "register"))

    def write_block_data(self, i2c_addr: int, register: int, data: Sequence[int], force: Optional[bool] = None) -> None:
        """Writes an SMBus block to a register: its length, then the bytes
        (at most 32; ValueError, nothing sent, for more)."""
        self._smbus("write_block", i2c_addr, _byte(register, "register"), data=_data(data))

    def block_process_call(self, i2c_addr: int, register: int, data: Sequence[int],
                           force: Optional[bool] = None) -> List[int]:
        """Writes an SMBus block to a register and reads the device's block
        answer (a stop and a new start between)."""
        return self._smbus("block_process_call", i2c_addr, _byte(register, "register"), data=_data(data))

    def read_i2c_block_data(self, i2c_addr: int, register: int, length: int, force: Optional[bool] = None) -> List[int]:
        """Reads length bytes from a register on, in one transaction. Unlike
        SMBus there is no limit of 32 bytes. No PEC (as in smbus2)."""
        # The plain ints checked inline: this is the call that moves the most bytes.
        if type(length) is not int or length < 0:
            if not isinstance(length, int) or isinstance(length, bool) or length < 0:
                raise ValueError(f"length must be a non-negative integer, not {length!r}")
        if type(register) is not int or not 0 <= register <= 0xFF:
            register = _byte(register, "register")
        if type(i2c_addr) is not int:
            i2c_addr = _address(i2c_addr)
        if not self._started:
            self.start()
        return self._session.i2c_read(i2c_addr, self.all_addresses, register, length)

    def write_i2c_block_data(self, i2c_addr: int, register: int, data: Sequence[int], force: Optional[bool] = None) -> None:
        """Writes the bytes to a register on, in one transaction (any length). No PEC."""
        payload = _data(data)
        address = _address(i2c_addr)
        self._ready()
        self._session.i2c_write(address, self.all_addresses, _byte(register, "register"), payload)

    def i2c_rdwr(self, *i2c_msgs: i2c_msg) -> None:
        """Runs plain I2C messages (i2c_msg.read/write) in order; each read
        message then holds what came. Each message ends with a stop: the board
        has no repeated start. Every address is checked before anything is sent."""
        for m in i2c_msgs:
            if not isinstance(m, i2c_msg):
                raise TypeError(f"i2c_rdwr takes i2c_msg messages, not {m!r}")
        self._ready()
        read = self._session.i2c_messages(
            [(m.addr, bool(m.flags & i2c_msg.I2C_M_RD), bytes(m.buf[: m.len]), m.len) for m in i2c_msgs],
            self.all_addresses)
        for m, data in zip(i2c_msgs, read):
            if m.flags & i2c_msg.I2C_M_RD:
                m.buf = data

    def transfer(self, line: str) -> bytes:
        """Runs one line of the I2C page's syntax and returns the bytes read.

        The line writes whole address bytes, read/write bit included, where
        the smbus-style methods take 7-bit addresses: a device at 7-bit 0x50 is
        A0 for writing and A1 for reading ("AA0h M00h AA1h R3" reads three
        bytes from its register 0), and "A50h M00h A51h R3" reads the device
        at 7-bit 0x28. Forms: blank-separated fields ("A50h M10h D01h 02h"
        writes 01 02 to register 0x10), or the page's fixed columns. The line
        is read whole before anything is sent; a line the grammar refuses
        raises LineRefused (with .line and .column) and sends nothing.
        """
        self._ready()
        return self._session.i2c_transfer(line)


def eeprom_parts() -> List[str]:
    """The names of the 24-series EEPROM parts board.eeprom() knows, smallest first."""
    return _velquor.eeprom_parts()


MemoryFile = Union[str, "os.PathLike[str]", bytes, bytearray, memoryview]


def read_memory_file(file: MemoryFile, format: Optional[str] = None, size: Optional[int] = None,
                     offset: int = 0) -> List[Tuple[int, bytes]]:
    """A memory file read whole, as velquor-cli and the window read it: the
    runs of bytes it holds, [(address, bytes), ...] in ascending order.

    file is a path, or the file's content as bytes. It is Intel HEX or
    Motorola S-records by its content whatever its name, and raw binary
    (placed at offset) only when format is "bin" or the path ends in .bin;
    format "hex" or "srec" insists on that format. Every record is checked
    (checksums, counts, the end record); an address past size (the part's
    size; any 32-bit address when None) or given two values is refused.
    ValueError names the line and column of a refused file;
    FileNotFoundError when the path does not exist. A directory, or a file
    larger than the part could need, is refused before it is read.
    """
    if not isinstance(offset, int) or offset < 0:
        raise ValueError(f"offset must be a non-negative integer, not {offset!r}")
    capacity = 1 << 32 if size is None else size
    if isinstance(file, (bytes, bytearray, memoryview)):
        return _velquor.memory_file_read(bytes(file), "data", format, capacity, offset)[1]
    path = os.fspath(file)
    if not os.path.lexists(path):
        raise FileNotFoundError(errno.ENOENT, os.strerror(errno.ENOENT), path)
    return _velquor.memory_file_read(path, path, format, capacity, offset)[1]


def write_memory_file(path: Union[str, "os.PathLike[str]"], runs: Sequence[Tuple[int, BytesLike]],
                      format: Optional[str] = None) -> None:
    """Writes runs [(address, bytes), ...] to a memory file: Intel HEX for a
    .hex name, S-records for .s19/.s28/.s37/.srec, raw binary otherwise (from
    address 0, gaps as 0xFF), or in format ("hex", "srec", "bin")."""
    name = os.fspath(path)
    content = _velquor.memory_file_text(format, name, [(int(at), _data(data)) for at, data in runs])
    with open(name, "wb") as f:
        f.write(content)


class Eeprom:
    """A 24-series serial EEPROM on the I2C bus: ``board.eeprom(part, address)``.

    The address is 7-bit (0x50 is the address byte pair A0/A1 of the I2C line
    syntax); a part larger than one address's block answers on the following
    addresses too. Writes go a page at a time, wait out the write cycle and
    are read back. Ctrl+C stops a job after the page or chunk under way, with
    the bus idle.
    """

    def __init__(self, i2c: "I2c", session: _velquor.Session, part: str, address: int) -> None:
        self.part, self.size, self.page_size = _velquor.eeprom_part(part)
        self.address = _address(address)
        _velquor.eeprom_check_address(self.part, self.address, i2c.all_addresses)
        self._i2c = i2c
        self._session = session
        #: The first differences the last verify() found, as (offset, expected, found).
        self.mismatches: List[Tuple[int, int, int]] = []
        #: How many bytes the last verify() found different.
        self.mismatch_count = 0

    def _run(self, kind: str, offset: int, length: Optional[int], data: bytes, verify: bool = True, fill: int = 0xFF):
        if not isinstance(offset, int) or offset < 0:
            raise ValueError(f"offset must be a non-negative integer, not {offset!r}")
        self._i2c._ready()
        return self._session.eeprom_run(kind, self.part, self.address, self._i2c.all_addresses, offset, length, data,
                                        verify, fill)

    def read(self, offset: int = 0, length: Optional[int] = None) -> bytes:
        """length bytes from offset on (to the end of the part when length is None)."""
        if length == 0:
            return b""
        return self._run("read", offset, length, b"")[0]

    def write(self, data: BytesLike, offset: int = 0, verify: bool = True) -> None:
        """Writes the bytes from offset on, page by page; each page is read back
        and compared unless verify is False. VerifyFailed lists differences."""
        payload = _data(data)
        if not payload:
            return
        _, _, _, count, mismatches = self._run("write", offset, None, payload, verify)
        if count:
            raise VerifyFailed(f"{count} byte(s) read back differ from what was written to the {self.part}",
                               count, mismatches)

    def verify(self, data: BytesLike, offset: int = 0) -> bool:
        """Whether the part holds exactly these bytes from offset on. The
        differences are left in mismatches and mismatch_count."""
        payload = _data(data)
        _, _, _, count, mismatches = self._run("verify", offset, None, payload) if payload else (b"", 0, 0, 0, [])
        self.mismatch_count = count
        self.mismatches = list(mismatches)
        return count == 0

    def write_file(self, file: MemoryFile, format: Optional[str] = None, offset: int = 0,
                   verify: bool = True) -> int:
        """Writes a memory file (a path, or its content as bytes): read whole
        first by read_memory_file() against the part's size, so a refused
        file sends nothing. HEX and S-record bytes go to their own
        addresses, a raw binary file from offset on. Returns the bytes
        written; VerifyFailed lists the differences read back."""
        runs = read_memory_file(file, format, self.size, offset)
        if not runs:
            raise ValueError("the file holds no data")
        written, count, mismatches = 0, 0, []
        for at, data in runs:
            _, done, _, n, found = self._run("write", at, None, data, verify)
            written += done
            count += n
            mismatches += list(found)
        if count:
            raise VerifyFailed(f"{count} byte(s) read back differ from what was written to the {self.part}",
                               count, mismatches)
        return written

    def verify_file(self, file: MemoryFile, format: Optional[str] = None, offset: int = 0) -> bool:
        """Whether the part holds what a memory file holds (read as
        write_file() reads it); the differences are left in mismatches and
        mismatch_count."""
        runs = read_memory_file(file, format, self.size, offset)
        if not runs:
            raise ValueError("the file holds no data")
        count, mismatches = 0, []
        for at, data in runs:
            _, _, _, n, found = self._run("verify", at, None, data)
            count += n
            mismatches += list(found)
        self.mismatch_count = count
        self.mismatches = mismatches
        return count == 0

    def read_file(self, path: Union[str, "os.PathLike[str]"], offset: int = 0, length: Optional[int] = None,
                  format: Optional[str] = None) -> int:
        """Reads a range (the whole part by default) into a memory file,
        written as write_memory_file() writes it (a raw binary file holds the
        range from its first byte). Returns the bytes read."""
        data = self.read(offset, length)
        fmt = format if format is not None else _velquor.memory_file_format(os.fspath(path))
        write_memory_file(path, [(0 if fmt == "bin" else offset, data)], fmt)
        return len(data)

    def erase(self, fill: int = 0xFF, offset: int = 0, length: Optional[int] = None) -> None:
        """Fills a range (the whole part by default) with one byte value, read back."""
        _, _, _, count, mismatches = self._run("erase", offset, length, b"", True, _byte(fill, "fill"))
        if count:
            raise VerifyFailed(f"{count} byte(s) read back differ after erasing the {self.part}", count, mismatches)

    def __repr__(self) -> str:
        return f"<velquor.Eeprom {self.part} at 0x{self.address:02X}, {self.size} bytes>"


class Rtc:
    """A DS1307-style real-time clock on the I2C bus (registers 0-6, BCD):
    ``board.rtc`` at 7-bit address 0x68, or ``board.rtc_at(address)``."""

    def __init__(self, i2c: "I2c", session: _velquor.Session, address: int = 0x68) -> None:
        self.address = _address(address)
        _velquor.check_address(self.address, i2c.all_addresses)
        self._i2c = i2c
        self._session = session

    def _registers(self):
        self._i2c._ready()
        return self._session.rtc_get(self.address, self._i2c.all_addresses)

    def get(self) -> datetime.datetime:
        """The clock's date and time (no time zone: the clock keeps none).
        velquor.Error when its registers hold no valid time."""
        year, month, day, hour, minute, second, _, _ = self._registers()
        return datetime.datetime(year, month, day, hour, minute, second)

    def running(self) -> bool:
        """False when the clock's oscillator is halted (seconds register bit 7)."""
        return not self._registers()[7]

    def set(self, when: Optional[datetime.datetime] = None) -> None:
        """Sets the clock (24-hour form, running) to when, or to this computer's
        local time. Years 2000 to 2099; ValueError otherwise."""
        if when is None:
            when = datetime.datetime.now()
        if not isinstance(when, datetime.datetime):
            raise TypeError(f"set() takes a datetime, not {when!r}")
        self._i2c._ready()
        self._session.rtc_set(self.address, self._i2c.all_addresses, when.year, when.month, when.day, when.hour,
                              when.minute, when.second)

    def __repr__(self) -> str:
        return f"<velquor.Rtc at 0x{self.address:02X}>"


class Board:
    """The adapter board: ``board.usart``, ``board.spi`` and ``board.i2c``.

    Board(simulate=False, trace=None) looks the board up as velquor and
    velquor-cli do and raises BoardNotFound (saying why when it can tell, such
    as a device node without permission) when there is none. simulate=True
    uses the simulated board instead: a USART looped back to itself, an SPI
    memory whose cells hold their own address, a small EEPROM at I2C address
    0x28 (address bytes 50/51) holding a greeting, a 24C256 at 0x50 (A0/A1),
    a clock at 0x68 (D0/D1) and an SPI master offering 12 34 56 78 to a slave.
    faults: the simulated board's faults, named as velquor-cli's --sim-fault
    takes them: "reads-fail", "foreign", "foreign-only", "delay=N" (ms per
    report), "unplug=N,M" (away for M s after every N s), e.g.
    ``Board(simulate=True, faults=["reads-fail", "unplug=0.5,0.03"])``; a name
    refused raises ValueError.
    trace: a file to append every record written and read to, with time,
    direction and bytes, as ``--trace`` does; a write that fails later stops
    the trace with a RuntimeWarning.

    Use it in a with-block, or call close(): both send the board's Release
    message, as the programs do when they end. A board that stops answering
    raises BoardLost.
    """

    def __init__(self, simulate: bool = False, trace: Optional[Union[str, "os.PathLike[str]"]] = None,
                 faults: Sequence[str] = ()) -> None:
        if isinstance(faults, str):
            raise TypeError("faults is a list of names, e.g. faults=['reads-fail']")
        self._session = _velquor.Session(bool(simulate), list(faults), os.fspath(trace) if trace is not None else "")
        #: The USART (see Usart).
        self.usart = Usart(self._session)
        #: The SPI (see Spi).
        self.spi = Spi(self._session)
        #: The I2C bus with smbus2's method names (see I2c).
        self.i2c = I2c(self._session)

    def eeprom(self, part: str = "24c256", address: int = 0x50) -> Eeprom:
        """A 24-series EEPROM on the I2C bus: part as named on the chip
        (velquor.eeprom_parts() lists them), address 7-bit."""
        return Eeprom(self.i2c, self._session, part, address)

    @property
    def rtc(self) -> Rtc:
        """The DS1307-style clock at 7-bit address 0x68."""
        return Rtc(self.i2c, self._session)

    def rtc_at(self, address: int) -> Rtc:
        """A DS1307-style clock at another 7-bit address."""
        return Rtc(self.i2c, self._session, address)

    def close(self) -> None:
        """Sends Release and lets go of the board. Calling it again does nothing."""
        self._session.close()

    @property
    def closed(self) -> bool:
        """Whether close() was called."""
        return self._session.closed

    @property
    def simulated(self) -> bool:
        """Whether this is the simulated board."""
        return self._session.simulated

    @property
    def path(self) -> str:
        """The board's device path."""
        return self._session.path

    def __enter__(self) -> "Board":
        return self

    def __exit__(self, *exc: object) -> None:
        self.close()

    def __repr__(self) -> str:
        state = "closed" if self.closed else "open"
        return f"<velquor.Board {self.path!r}{' simulated' if self.simulated else ''} {state}>"


class SMBus(I2c):
    """smbus2's SMBus on the board's I2C, so a script written for smbus2 runs
    after changing its import to ``from velquor import SMBus``.

    SMBus(bus=None) opens the board (the bus number is accepted and ignored:
    the board has one I2C bus); SMBus(board) uses a Board already open and
    leaves it open on close(). open(bus) opens the board again after close().
    Addresses are 7-bit, as in smbus2.

    Every smbus2 call is here (see I2c for what the board's lack of a
    repeated start and of an acknowledge means for them). Errors follow
    smbus2's habits: no board is BoardNotFound and a failed exchange
    BoardLost, both OSError (errno ENODEV and EIO), so ``except OSError``
    goes on working; a wrong PEC is SmbusError (OSError, errno EBADMSG).
    """

    _simulate = False

    def __init__(self, bus: Union[None, int, str, Board] = None, force: bool = False) -> None:
        self._board: Optional[Board] = None
        self._owned = False
        self._open(bus)
        self.force = force

    def _open(self, bus: Union[None, int, str, Board]) -> None:
        if isinstance(bus, Board):
            board, owned = bus, False
        else:
            board, owned = Board(simulate=self._simulate), True
        pec = self.pec if self._board is not None else False
        all_addresses = self.all_addresses if self._board is not None else False
        self._board, self._owned = board, owned
        super().__init__(board._session)
        self.pec = pec
        self.all_addresses = all_addresses

    def open(self, bus: Union[int, str, Board]) -> None:
        """Opens the board when this object holds none open (after close());
        the bus number is accepted and ignored, as the board has one I2C bus."""
        if self._board is None or self._board.closed:
            self._open(bus)

    def close(self) -> None:
        """Disables the I2C and closes the board when this object opened it;
        a board handed in stays as it is."""
        if self._owned and self._board is not None and not self._board.closed:
            if self._started:
                self.stop()
            self._board.close()

    def __enter__(self) -> "SMBus":
        return self

    def __exit__(self, *exc: object) -> None:
        self.close()


def _register_url() -> None:
    try:
        import serial
    except ImportError:
        return
    if __name__ not in serial.protocol_handler_packages:
        serial.protocol_handler_packages.append(__name__)


_register_url()
