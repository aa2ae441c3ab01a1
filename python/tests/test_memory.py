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


# Memory files, read whole by the same reader as velquor-cli and the window:
# HEX and S-records by content, raw binary only as .bin or when asked.
HEX = b":0300200041424317\n:00000001FF\n"
S19 = b"S00600004844521B\nS106002041424313\nS5030001FB\n"


@pytest.mark.parametrize("name, content, fmt, offset", [
    ("calib.s19", S19, None, 0),
    ("calib.txt", HEX, None, 0),          # HEX by content, whatever the name
    ("calib.bin", b"ABC", None, 0x20),
    ("calib.dat", b"ABC", "bin", 0x20),
    (None, S19, None, 0),                  # the content itself
])
def test_eeprom_write_file_by_format(board, tmp_path, name, content, fmt, offset):
    eeprom = board.eeprom()
    source = content
    if name is not None:
        source = tmp_path / name
        source.write_bytes(content)
    assert eeprom.write_file(source, format=fmt, offset=offset) == 3
    assert eeprom.read(0x20, 3) == b"ABC"
    assert eeprom.verify_file(source, format=fmt, offset=offset)
    assert velquor.read_memory_file(source, fmt, eeprom.size, offset) == [(0x20, b"ABC")]


@pytest.mark.parametrize("name, content, message", [
    ("notes.txt", b"# calibration\n", "'{}', line 1, column 1: '#' starts neither"),
    ("cut.hex", b":0300200041424317\n", "'{}': the file ends without its end-of-file record"),
    ("far.s19", b"S1067FFF414243B5\nS5030001FB\n", "line 1, column 5: address 0x8000 is past the end"),
    ("bad.hex", b":0300200041424318\n:00000001FF\n", "line 1, column 16: checksum mismatch"),
    ("big.bin", b"x" * 32769, "is too large: 32769 bytes"),
    ("dir", None, "'{}' is a directory"),
])
def test_eeprom_write_file_refuses_before_sending(board, trace, tmp_path, name, content, message):
    eeprom = board.eeprom()
    path = tmp_path / name
    if content is None:
        path.mkdir()
    else:
        path.write_bytes(content)
    mark = trace.mark()
    with pytest.raises(ValueError) as refused:
        eeprom.write_file(path)
    assert message.format(path) in str(refused.value)
    assert [r for r in trace.written_since(mark) if r[0] == 3 and r[2] != 0] == []
    with pytest.raises(FileNotFoundError):
        eeprom.write_file(tmp_path / "none.hex")


@pytest.mark.parametrize("name, fmt", [("dump.hex", None), ("dump.s19", None), ("dump.bin", None), ("dump", "srec")])
def test_eeprom_read_file_round_trips(board, tmp_path, name, fmt):
    eeprom = board.eeprom()
    eeprom.write(bytes(range(100, 132)), offset=0x40)
    path = tmp_path / name
    assert eeprom.read_file(path, offset=0x40, length=32, format=fmt) == 32
    at = 0 if name.endswith(".bin") else 0x40
    assert velquor.read_memory_file(path, fmt) == [(at, bytes(range(100, 132)))]
    velquor.write_memory_file(tmp_path / "again.hex", [(0x40, bytes(range(100, 132)))])
    assert eeprom.verify_file(tmp_path / "again.hex")
