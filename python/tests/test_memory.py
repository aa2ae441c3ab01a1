"""24-series EEPROM jobs and the clock on the simulated board's I2C bus."""

import datetime

import pytest

import velquor


def test_eeprom_write_read_verify_erase(board):
    eeprom = board.eeprom(part="24c256", address=0x50)
    assert (eeprom.part, eeprom.size, eeprom.page_size) == ("24C256", 32768, 64)
    # Crosses page boundaries at 0x40 and 0x80 on the way.
    data = bytes(range(7, 207))
    eeprom.write(data, offset=0x30)
    assert eeprom.read(0x30, len(data)) == data
    assert eeprom.verify(data, offset=0x30)
    assert (eeprom.mismatch_count, eeprom.mismatches) == (0, [])
    assert not eeprom.verify(b"\x07\x00\x09", offset=0x30)
    assert (eeprom.mismatch_count, eeprom.mismatches) == (1, [(0x31, 0x00, 0x08)])
    eeprom.erase(fill=0x5A, offset=0x40, length=16)
    assert eeprom.read(0x3F, 18) == bytes([data[0x3F - 0x30]]) + b"\x5a" * 16 + bytes([data[0x50 - 0x30]])
    whole = eeprom.read()
    assert len(whole) == 32768 and whole[0x30] == 7


def test_eeprom_is_the_same_memory_as_the_smbus_methods_see(board):
    board.eeprom().write(b"OK", offset=0x1234)
    # Two address bytes set the pointer, then reads go on from there.
    board.i2c.write_byte_data(0x50, 0x12, 0x34)
    assert [board.i2c.read_byte(0x50) for _ in range(2)] == list(b"OK")


@pytest.mark.parametrize("call", [
    lambda b: b.eeprom(part="24c999"),
    lambda b: b.eeprom(address=0x80),
    lambda b: b.eeprom(address=0x51, part="24c1024"),  # block-select bit set
    lambda b: b.eeprom().read(0x8000, 1),
    lambda b: b.eeprom().write(b"x" * 3, offset=0x7FFF),
    lambda b: b.eeprom().read(-1),
])
def test_eeprom_refuses_what_does_not_fit_before_sending(board, trace, call):
    mark = trace.mark()
    with pytest.raises(ValueError):
        call(board)
    assert [r for r in trace.written_since(mark) if r[0] == 3 and r[2] != 0] == []


def test_clock_set_and_get(board):
    when = datetime.datetime(2031, 5, 6, 7, 8, 9)
    board.rtc.set(when)
    got = board.rtc.get()
    assert when <= got <= when + datetime.timedelta(seconds=5)
    assert board.rtc.running()
    # Sunday is 1 in the clock's weekday register (2031-05-06 is a Tuesday: 3).
    assert board.i2c.read_byte_data(0x68, 3) == 3
    with pytest.raises(ValueError):
        board.rtc.set(datetime.datetime(1999, 12, 31))
    with pytest.raises(TypeError):
        board.rtc.set("2031-05-06")
