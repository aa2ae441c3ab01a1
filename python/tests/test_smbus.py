"""smbus2's calls on the simulated board: what goes on the wire, what comes
back, PEC, and the errors smbus2 scripts catch."""

import errno

import pytest

import velquor
from velquor.simulated import SMBus

EEPROM = 0x28  # a small EEPROM with a one-byte pointer; address bytes 50/51
W, R = EEPROM << 1, EEPROM << 1 | 1
GREETING = b"Hello from the simulated EEPROM"


def crc8(data):
    """The SMBus PEC, written out here apart from the package's own."""
    crc = 0
    for b in data:
        crc ^= b
        for _ in range(8):
            crc = ((crc << 1) ^ 0x07) & 0xFF if crc & 0x80 else (crc << 1) & 0xFF
    return crc


def wire_bytes(records):
    """The bytes the board put on the I2C bus (I2cWriteByte's data byte)."""
    return [r[7] for r in records if (r[0], r[2]) == (3, 3)]


# id, pec, setup calls, the call, what it returns (or the exception), the
# bytes on the wire, and what the EEPROM then holds from a register on.
CALLS = [
    ("write_quick", False, [], ("write_quick", EEPROM), None, [W], None),
    ("read_byte_data", False, [], ("read_byte_data", EEPROM, 1), ord("e"), [W, 1, R], None),
    ("read_word_data", False, [], ("read_word_data", EEPROM, 0), ord("H") | ord("e") << 8, [W, 0, R], None),
    ("read_i2c_block_data", False, [], ("read_i2c_block_data", EEPROM, 6, 4), list(b"from"), [W, 6, R], None),
    ("write_byte", False, [], ("write_byte", EEPROM, 7), None, [W, 7], None),
    ("write_byte_data", False, [], ("write_byte_data", EEPROM, 0x40, 0xA5), None, [W, 0x40, 0xA5], (0x40, [0xA5])),
    ("write_word_data", False, [], ("write_word_data", EEPROM, 0x40, 0x1234), None, [W, 0x40, 0x34, 0x12],
     (0x40, [0x34, 0x12])),
    ("write_i2c_block_data", False, [], ("write_i2c_block_data", EEPROM, 0x40, [1, 2, 3]), None,
     [W, 0x40, 1, 2, 3], (0x40, [1, 2, 3])),
    ("write_block_data", False, [], ("write_block_data", EEPROM, 0x40, [1, 2, 3]), None, [W, 0x40, 3, 1, 2, 3],
     (0x40, [3, 1, 2, 3])),
    # Writes "AB" at 0 and 1, then reads on from 2 (no repeated start: a stop
    # and a new start between).
    ("process_call", False, [], ("process_call", EEPROM, 0, 0x4241), ord("l") | ord("l") << 8, [W, 0, 0x41, 0x42, R],
     (0, list(b"ABll"))),
    ("read_block_data", False, [("write_i2c_block_data", EEPROM, 0x60, [3, 7, 8, 9])],
     ("read_block_data", EEPROM, 0x60), [7, 8, 9], [W, 0x60, R], None),
    ("block_process_call", False, [("write_i2c_block_data", EEPROM, 0x43, [2, 9, 8])],
     ("block_process_call", EEPROM, 0x40, [5, 6]), [9, 8], [W, 0x40, 2, 5, 6, R], (0x40, [2, 5, 6, 2, 9, 8])),
    # "H" is 72: no SMBus block is that long.
    ("block count refused", False, [], ("read_block_data", EEPROM, 0), (velquor.SmbusError, errno.EPROTO),
     [W, 0, R], None),
    # With PEC: appended to writes, checked on reads, none for quick and I2C block calls.
    ("pec write_byte_data", True, [], ("write_byte_data", EEPROM, 0x40, 0xA5), None,
     [W, 0x40, 0xA5, crc8([W, 0x40, 0xA5])], (0x40, [0xA5, crc8([W, 0x40, 0xA5])])),
    ("pec write_word_data", True, [], ("write_word_data", EEPROM, 0x40, 0x0102), None,
     [W, 0x40, 2, 1, crc8([W, 0x40, 2, 1])], None),
    ("pec write_byte", True, [], ("write_byte", EEPROM, 9), None, [W, 9, crc8([W, 9])], None),
    ("pec write_block_data", True, [], ("write_block_data", EEPROM, 0x40, [4]), None,
     [W, 0x40, 1, 4, crc8([W, 0x40, 1, 4])], None),
    ("pec read_byte_data", True, [("write_i2c_block_data", EEPROM, 0x70, [0x42, crc8([W, 0x70, R, 0x42])])],
     ("read_byte_data", EEPROM, 0x70), 0x42, [W, 0x70, R], None),
    ("pec read_word_data", True, [("write_i2c_block_data", EEPROM, 0x70, [1, 2, crc8([W, 0x70, R, 1, 2])])],
     ("read_word_data", EEPROM, 0x70), 0x0201, [W, 0x70, R], None),
    ("pec read_block_data", True,
     [("write_i2c_block_data", EEPROM, 0x70, [2, 5, 6, crc8([W, 0x70, R, 2, 5, 6])])],
     ("read_block_data", EEPROM, 0x70), [5, 6], [W, 0x70, R], None),
    ("pec wrong on read", True, [("write_i2c_block_data", EEPROM, 0x70, [0x42, crc8([W, 0x70, R, 0x42]) ^ 1])],
     ("read_byte_data", EEPROM, 0x70), (velquor.SmbusError, errno.EBADMSG), [W, 0x70, R], None),
    ("pec quick", True, [], ("write_quick", EEPROM), None, [W], None),
    ("pec i2c block", True, [], ("write_i2c_block_data", EEPROM, 0x40, [1]), None, [W, 0x40, 1], (0x40, [1])),
]


@pytest.mark.parametrize("pec, setup, call, result, wire, holds", [c[1:] for c in CALLS], ids=[c[0] for c in CALLS])
def test_smbus_calls_on_the_wire(board, trace, pec, setup, call, result, wire, holds):
    bus = velquor.SMBus(board)
    for name, *args in setup:
        getattr(bus, name)(*args)
    bus.pec = pec
    name, *args = call
    mark = trace.mark()
    if isinstance(result, tuple):
        error, number = result
        with pytest.raises(error) as raised:
            getattr(bus, name)(*args)
        assert isinstance(raised.value, OSError) and raised.value.errno == number
    else:
        assert getattr(bus, name)(*args) == result
    assert wire_bytes(trace.written_since(mark)) == wire
    if holds is not None:
        bus.pec = False
        register, expected = holds
        assert bus.read_i2c_block_data(EEPROM, register, len(expected)) == expected


def test_pec_is_crc8_with_the_smbus_polynomial():
    assert velquor._velquor.smbus_pec(b"123456789") == 0xF4  # the CRC-8 check value
    assert velquor._velquor.smbus_pec(bytes([W, 0x40, 0xA5])) == crc8([W, 0x40, 0xA5])


def test_byte_without_register_reads_on_from_the_pointer(board):
    bus = velquor.SMBus(board)
    bus.write_byte(EEPROM, 6)
    assert [bus.read_byte(EEPROM) for _ in range(4)] == list(b"from")


def test_i2c_rdwr_runs_messages_in_order(board, trace):
    bus = velquor.SMBus(board)
    write = velquor.i2c_msg.write(EEPROM, [0x40, 0x11, 0x22])
    point = velquor.i2c_msg.write(EEPROM, b"\x40")
    read = velquor.i2c_msg.read(EEPROM, 2)
    mark = trace.mark()
    bus.i2c_rdwr(write, point, read)
    assert list(read) == [0x11, 0x22] and bytes(read) == b"\x11\x22" and len(read) == 2
    assert list(write) == [0x40, 0x11, 0x22]
    assert wire_bytes(trace.written_since(mark)) == [W, 0x40, 0x11, 0x22, W, 0x40, R]


@pytest.mark.parametrize("call", [
    lambda bus: bus.read_byte_data(0x80, 0),
    lambda bus: bus.read_byte_data(0x02, 0),  # reserved: reached only with all_addresses
    lambda bus: bus.write_quick(0x78),
    lambda bus: bus.write_block_data(EEPROM, 0, [0] * 33),
    lambda bus: bus.block_process_call(EEPROM, 0, [0] * 33),
    lambda bus: bus.write_word_data(EEPROM, 0, 0x10000),
    lambda bus: bus.i2c_rdwr(velquor.i2c_msg.write(EEPROM, [0]), velquor.i2c_msg.read(0x80, 1)),
])
def test_refused_calls_send_nothing(board, trace, call):
    bus = velquor.SMBus(board)
    bus.write_quick(EEPROM)  # the bus is started: only the call's own records count
    mark = trace.mark()
    with pytest.raises(ValueError):
        call(bus)
    assert trace.written_since(mark) == []


def test_all_addresses_reaches_the_reserved_ones(board, trace):
    bus = velquor.SMBus(board)
    bus.all_addresses = True
    mark = trace.mark()
    bus.write_quick(0x00)
    bus.write_quick(0x7F)
    assert wire_bytes(trace.written_since(mark)) == [0x00, 0xFE]


def test_open_close_and_the_with_block(trace):
    with SMBus(1) as bus:
        assert bus.read_byte_data(EEPROM, 0) == ord("H")
        bus.pec = True
    with pytest.raises(velquor.BoardClosed):
        bus.read_byte_data(EEPROM, 0)
    bus.open(1)  # opened again, as smbus2's open() does; pec kept
    assert bus.pec
    bus.pec = False
    assert bus.read_byte_data(EEPROM, 1) == ord("e")
    bus.close()


def test_missing_and_lost_boards_are_os_errors(board):
    with pytest.raises(OSError) as missing:
        velquor.SMBus(velquor.Board(simulate=True, faults=["foreign-only"]))
    assert isinstance(missing.value, velquor.BoardNotFound) and missing.value.errno == errno.ENODEV
    assert str(missing.value).startswith("no board found")
    bus = velquor.SMBus(board)
    board._session.simulate_unplug()
    with pytest.raises(OSError) as lost:
        bus.read_byte_data(EEPROM, 0)
    assert isinstance(lost.value, velquor.BoardLost) and lost.value.errno == errno.EIO
    assert isinstance(lost.value, velquor.Error)


def test_failing_reads_are_io_errors():
    with velquor.Board(simulate=True, faults=["reads-fail"]) as board:
        with pytest.raises(OSError) as failed:
            board.i2c.read_byte_data(EEPROM, 0)
    assert isinstance(failed.value, velquor.BoardLost) and failed.value.errno == errno.EIO


@pytest.mark.parametrize("faults, error", [(["no-such-fault"], ValueError), (["delay=x"], ValueError),
                                           ("reads-fail", TypeError)])
def test_fault_names_are_read_as_velquor_cli_reads_them(faults, error):
    with pytest.raises(error):
        velquor.Board(simulate=True, faults=faults)
