"""USART settings on the wire, the speed warning, and reading the loopback."""

import os
import signal
import threading
import warnings

import pytest

import velquor

# baudrate, bytesize, parity, stopbits, synchronous -> bytes 2..6 of the
# configuration, and whether the speed is off by more than 2 %.
CONFIGURATIONS = [
    ((9600, 8, "N", 1, False), (77, 8, 0, 0, 0), False),
    ((4800, 7, "E", 2, False), (155, 7, 1, 2, 0), False),
    ((115200, 5, "O", 1, True), (5, 5, 0, 1, 1), True),
    ((750000, 9, "N", 2, False), (0, 9, 1, 0, 0), False),
    ((2919, 8, "N", 1, False), (255, 8, 0, 0, 0), False),
    ((500000, 8, "N", 1, False), (0, 8, 0, 0, 0), True),
]


@pytest.mark.parametrize("settings, wire, warns", CONFIGURATIONS)
def test_configure_sends_the_settings_and_warns_off_speeds(board, trace, settings, wire, warns):
    baudrate, bytesize, parity, stopbits, synchronous = settings
    mark = trace.mark()
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        real = board.usart.configure(baudrate, bytesize, parity, stopbits, synchronous)
    assert real == pytest.approx(750000 / (wire[0] + 1))
    (sent,) = trace.written_since(mark)
    assert (sent[0], sent[1]) == (0, 1)
    assert tuple(sent[2:7]) == wire
    if warns:
        (w,) = caught
        assert w.category is UserWarning
        assert f"{real:.0f} bit/s" in str(w.message)
        assert w.filename == __file__
    else:
        assert not caught


@pytest.mark.parametrize("kwargs, error", [
    ({"baudrate": 2918}, velquor.SpeedOutOfRange),
    ({"baudrate": 750001}, velquor.SpeedOutOfRange),
    ({"baudrate": 0}, velquor.SpeedOutOfRange),
    ({"bytesize": 4}, ValueError),
    ({"parity": "M"}, ValueError),
    ({"stopbits": 1.5}, ValueError),
    ({"baudrate": "9600"}, TypeError),
])
def test_configure_refuses_before_sending(board, trace, kwargs, error):
    mark = trace.mark()
    with pytest.raises(error):
        board.usart.configure(**kwargs)
    assert trace.written_since(mark) == []


def test_loopback_write_read_and_input_buffer(board):
    usart = board.usart
    usart.configure(baudrate=9600)
    usart.start()
    assert usart.read(4, timeout=0) == b""
    assert usart.write(b"\x00\xffabc") == 5
    assert usart.in_waiting == 5
    assert usart.read(2) == b"\x00\xff"
    # More asked for than ever comes: the timeout ends the wait with what came.
    assert usart.read(10, timeout=0.05) == b"abc"
    usart.write([1, 2, 3])
    usart.reset_input_buffer()
    assert usart.in_waiting == 0
    usart.write(b"z")
    assert usart.read() == b"z"
    usart.stop()


def test_write_refuses_values_that_are_not_bytes(board):
    with pytest.raises(ValueError):
        board.usart.write([1, 256])


def test_ctrl_c_ends_a_waiting_read(board):
    board.usart.configure()
    board.usart.start()
    threading.Timer(0.2, os.kill, (os.getpid(), signal.SIGINT)).start()
    # Were the wait deaf to signals, the read would end empty after 30 s.
    with pytest.raises(KeyboardInterrupt):
        board.usart.read(1, timeout=30)
    # The board is still usable afterwards.
    board.usart.write(b"k")
    assert board.usart.read(1, timeout=5) == b"k"
