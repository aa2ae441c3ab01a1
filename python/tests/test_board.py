"""Opening, closing and losing the board; the listing; the exception types."""

import os

import pytest

import velquor

RELEASE = (5, 6)  # command, operation


def test_close_sends_release_once_and_refuses_further_use(trace):
    with velquor.Board(simulate=True, trace=trace.path) as board:
        assert board.simulated and not board.closed
        board.i2c.read_byte(0x28)
        before = len(trace.written())
    written = trace.written()
    assert len(written) == before + 1
    last = written[-1]
    assert (last[0], last[2]) == RELEASE
    assert board.closed
    board.close()  # again: nothing more is sent
    assert len(trace.written()) == before + 1
    with pytest.raises(velquor.BoardClosed):
        board.usart.write(b"x")
    with pytest.raises(velquor.Error):
        board.i2c.read_byte(0x28)


def test_list_devices_shows_the_board_among_interfaces():
    entries = velquor.list_devices(simulate=True)
    boards = [e for e in entries if e.board]
    assert len(boards) == 1
    assert boards[0].opens and boards[0].description.endswith(" Ostrand")
    assert "board=True" in repr(boards[0])


def test_no_board_raises_board_not_found():
    # No real board is attached where the tests run.
    if any(e.board for e in velquor.list_devices()):
        pytest.skip("a real board is attached")
    with pytest.raises(velquor.BoardNotFound, match="no board found"):
        velquor.Board()


def test_unplugged_board_is_lost_and_found_again_after_replug(board):
    assert board.i2c.read_i2c_block_data(0x28, 0, 5) == list(b"Hello")
    board._session.simulate_unplug()
    with pytest.raises(velquor.BoardLost):
        board.i2c.read_byte_data(0x28, 0)
    board._session.simulate_replug()
    assert board.i2c.read_byte_data(0x28, 1) == ord("e")


def test_exception_hierarchy_and_untranslatable_errors(tmp_path):
    for cls in (velquor.BoardNotFound, velquor.BoardLost, velquor.BoardClosed, velquor.LineRefused,
                velquor.SpeedOutOfRange):
        assert issubclass(cls, velquor.Error)
    assert issubclass(velquor.LineRefused, ValueError)
    # A C++ failure without a type of its own still arrives as velquor.Error.
    with pytest.raises(velquor.Error, match="cannot open trace file"):
        velquor.Board(simulate=True, trace=tmp_path / "missing" / "trace.txt")


def test_public_names_are_documented():
    for name in velquor.__all__:
        obj = getattr(velquor, name)
        if callable(obj):
            assert obj.__doc__, name
    for cls in (velquor.Board, velquor.Usart, velquor.Spi, velquor.I2c, velquor.SMBus):
        for attr, value in vars(cls).items():
            if not attr.startswith("_") and (callable(value) or isinstance(value, property)):
                assert value.__doc__, f"{cls.__name__}.{attr}"


@pytest.mark.skipif(not os.path.exists("/dev/full"), reason="needs a file whose writes fail")
def test_failing_trace_warns_once_and_the_board_goes_on():
    with velquor.Board(simulate=True, trace="/dev/full") as board:
        with pytest.warns(RuntimeWarning, match="cannot write trace file '/dev/full'.*tracing stopped") as caught:
            for _ in range(3):
                assert board.i2c.read_byte_data(0x28, 0) == ord("H")
    assert len(caught) == 1
