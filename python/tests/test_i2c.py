"""I2C with smbus2's names (7-bit addresses) and with the page's line syntax."""

import pathlib
import runpy
import sys

import pytest

import velquor

EEPROM = 0x28  # address bytes 50/51 on the simulated bus
CLOCK = 0x68   # D0/D1
GREETING = b"Hello from the simulated EEPROM"


def test_smbus_methods_on_the_eeprom(board, trace):
    i2c = board.i2c
    assert i2c.read_byte_data(EEPROM, 0) == ord("H")
    assert bytes(i2c.read_i2c_block_data(EEPROM, 0, len(GREETING))) == GREETING
    i2c.write_byte_data(EEPROM, 0x40, 0xA5)
    assert i2c.read_byte_data(EEPROM, 0x40) == 0xA5
    i2c.write_i2c_block_data(EEPROM, 0x41, [1, 2, 3])
    assert i2c.read_i2c_block_data(EEPROM, 0x40, 4) == [0xA5, 1, 2, 3]
    i2c.write_word_data(EEPROM, 0x50, 0x1234)
    assert i2c.read_word_data(EEPROM, 0x50) == 0x1234
    # Without a register: a read goes on from where the last one ended.
    i2c.write_byte(EEPROM, 0x00)
    assert [i2c.read_byte(EEPROM) for _ in range(2)] == [ord("H"), ord("e")]


def test_block_read_has_no_32_byte_limit(board):
    data = bytes(range(256))
    board.i2c.write_i2c_block_data(EEPROM, 0, data)
    assert bytes(board.i2c.read_i2c_block_data(EEPROM, 0, 256)) == data
    assert board.i2c.read_i2c_block_data(EEPROM, 0, 0) == []


def test_read_puts_whole_address_bytes_on_the_wire(board, trace):
    # Each after the same read, so the bytes carried over are the same too.
    board.i2c.read_byte_data(CLOCK, 0)
    mark = trace.mark()
    board.i2c.read_byte_data(CLOCK, 0)
    written = trace.written_since(mark)
    # The same records as the line "AD0 M00 AD1 R1" in the page's syntax.
    mark = trace.mark()
    board.i2c.transfer("AD0 M00 AD1 R1")
    assert trace.written_since(mark) == written
    data_bytes = [r[7] for r in written if (r[0], r[2]) == (3, 3)]
    assert data_bytes[:3] == [0xD0, 0x00, 0xD1]


def test_transfer_returns_the_bytes_read(board):
    assert board.i2c.transfer("A50h M00h A51h R5") == b"Hello"
    assert board.i2c.transfer("A50 M10 D41 42") == b""
    assert board.i2c.transfer("A50 M10 A51 R2") == b"AB"


@pytest.mark.parametrize("line, message, column", [
    ("A50 M00 A51 Rxx", "'xx' is not a valid integer value", 14),
    ("A5x", "Unexpected character at column 3", 3),
    ("", "Range check error", 1),
    ("A50 M00 A51 R1 Z", "Unexpected character at column 16", 16),
    ("A50h M00h A51h R300", "Read count at column 17 must be 1 to 255", 17),
])
def test_refused_lines_send_nothing(board, trace, line, message, column):
    board.i2c.start()
    mark = trace.mark()
    with pytest.raises(velquor.LineRefused) as refused:
        board.i2c.transfer(line)
    assert str(refused.value) == message
    assert refused.value.line == line
    assert refused.value.column == column
    assert trace.written_since(mark) == []


@pytest.mark.parametrize("address", [0x80, -1, 0xA0])
def test_smbus_addresses_are_seven_bits(board, address):
    with pytest.raises(ValueError, match="7-bit"):
        board.i2c.read_byte_data(address, 0)


SCRIPT = '''\
from smbus2 import SMBus

with SMBus(1) as bus:
    bus.write_i2c_block_data(0x28, 0x80, [0xDE, 0xAD])
    data = bus.read_i2c_block_data(0x28, 0x80, 2)
    first = bus.read_byte_data(0x28, 0x00)
result = (data, first)
'''


def test_smbus2_script_runs_with_only_its_import_changed(tmp_path):
    script = tmp_path / "script.py"
    script.write_text(SCRIPT.replace("from smbus2 import SMBus", "from velquor.simulated import SMBus"))
    namespace = runpy.run_path(str(script))
    assert namespace["result"] == ([0xDE, 0xAD], ord("H"))


def test_smbus_on_an_open_board_leaves_it_open(board):
    bus = velquor.SMBus(board)
    assert bus.read_byte_data(EEPROM, 0) == ord("H")
    bus.close()
    assert not board.closed
    assert board.i2c.read_byte_data(EEPROM, 1) == ord("e")
