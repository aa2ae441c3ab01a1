"""SPI as master on the simulated memory and as slave to an outside master."""

import pytest

import velquor


def test_master_writes_and_reads_by_address(board, trace):
    spi = board.spi
    spi.configure(role="master", speed=1500, mode=3, method="inverse")
    (sent,) = trace.written()[-1:]
    assert tuple(sent[:6]) == (0, 2, 5, 1, 3, 1)
    # Each cell of the simulated memory holds its own address.
    assert spi.read(0x10, 3) == b"\x10\x10\x10"
    assert spi.read(0xFF) == b"\xff"
    spi.write(0x20, 0x5A)
    assert spi.read(0x20) == b"\x5a"
    # Several bytes are each a write to the one address: the last one stays.
    spi.write(0x21, b"\x01\x02\x03")
    assert spi.read(0x21, 2) == b"\x03\x03"
    assert spi.read(0x22, 0) == b""
    spi.stop()


def test_slave_listens_to_the_outside_master(board):
    spi = board.spi
    with pytest.raises(velquor.Error, match="slave"):
        spi.listen(0)
    spi.configure(role="slave")
    assert spi.listen(1.0, count=2) == b"\x12\x34"
    assert spi.listen(0.05) == b"\x56\x78"
    assert spi.listen(0) == b""


@pytest.mark.parametrize("kwargs", [
    {"role": "boss"}, {"speed": 800}, {"mode": 4}, {"method": "reverse"},
])
def test_configure_refuses_what_the_board_lacks(board, trace, kwargs):
    mark = trace.mark()
    with pytest.raises(ValueError):
        board.spi.configure(**kwargs)
    assert trace.written_since(mark) == []


def test_addresses_and_data_are_bytes(board):
    board.spi.configure()
    for call in (lambda: board.spi.write(256, 1), lambda: board.spi.write(1, [300]),
                 lambda: board.spi.read(-1)):
        with pytest.raises(ValueError):
            call()
