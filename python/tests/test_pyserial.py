"""The velquor:// URL through pyserial's own serial_for_url."""

import warnings

import pytest
import serial

import velquor  # registers the URL scheme


def test_serial_for_url_gives_a_working_port(trace):
    url = f"velquor://?simulate=1&trace={trace.path}"
    with serial.serial_for_url(url, baudrate=19200, timeout=0.5) as port:
        assert isinstance(port, serial.SerialBase)
        assert port.is_open
        assert port.write(b"ping") == 4
        assert port.in_waiting == 4
        assert port.read(2) == b"pi"
        port.reset_input_buffer()
        assert port.in_waiting == 0
        port.write(b"x")
        assert port.read(5) == b"x"  # the timeout ends the read
        port.timeout = 0
        assert port.read(1) == b""
    assert not port.is_open
    written = trace.written()
    assert (written[-1][0], written[-1][2]) == (5, 6)  # Release at close
    with pytest.raises(serial.PortNotOpenError):
        port.read(1)


def test_changed_settings_reach_the_board(trace):
    port = serial.serial_for_url(f"velquor://?simulate=1&trace={trace.path}", baudrate=9600)
    try:
        mark = trace.mark()
        port.parity = serial.PARITY_EVEN
        port.stopbits = serial.STOPBITS_TWO
        with pytest.warns(UserWarning, match="125000 bit/s"):
            port.baudrate = 115200
        configs = [r for r in trace.written_since(mark) if (r[0], r[1]) == (0, 1)]
        assert tuple(configs[-1][2:7]) == (5, 8, 1, 2, 0)
        with pytest.raises(ValueError):
            port.stopbits = serial.STOPBITS_ONE_POINT_FIVE
    finally:
        port.close()


@pytest.mark.parametrize("url", ["velquor://host", "velquor://?speed=1", "velquor:///dev/ttyS0"])
def test_malformed_urls_are_refused(url):
    with pytest.raises(serial.SerialException):
        serial.serial_for_url(url)


def test_no_board_is_a_serial_exception():
    if any(e.board for e in velquor.list_devices()):
        pytest.skip("a real board is attached")
    with pytest.raises(serial.SerialException, match="no board found"):
        serial.serial_for_url("velquor://")


def configurations(records):
    return [r for r in records if (r[0], r[1]) == (0, 1)]


def test_refused_speed_leaves_the_port_as_it_was(trace):
    port = serial.serial_for_url(f"velquor://?simulate=1&trace={trace.path}", baudrate=9600)
    try:
        mark = trace.mark()
        with pytest.raises(ValueError, match="1000"):
            port.baudrate = 1000
        assert port.baudrate == 9600
        assert configurations(trace.written_since(mark)) == []
        # The port goes on working with its old settings.
        port.timeout = 0.5
        port.parity = serial.PARITY_ODD
        (sent,) = configurations(trace.written_since(mark))
        assert tuple(sent[2:7]) == (77, 8, 0, 1, 0)  # 9600 bit/s, odd parity
        port.write(b"ok")
        assert port.read(2) == b"ok"
    finally:
        port.close()


def test_settings_off_the_line_send_nothing_and_warn_no_more(trace):
    with pytest.warns(UserWarning, match="125000 bit/s"):
        port = serial.serial_for_url(f"velquor://?simulate=1&trace={trace.path}", baudrate=115200)
    try:
        mark = trace.mark()
        with warnings.catch_warnings():
            warnings.simplefilter("error")
            port.timeout = 0.5
            port.write_timeout = 1
            port.inter_byte_timeout = 0.1
            port.baudrate = 115200  # the same speed again
        assert trace.written_since(mark) == []
        assert port.timeout == 0.5
    finally:
        port.close()


def test_faults_by_name_in_the_url():
    with pytest.raises(serial.SerialException, match="no board found"):
        serial.serial_for_url("velquor://?simulate=1&fault=foreign-only")
    with pytest.raises(serial.SerialException, match="unknown simulated fault"):
        serial.serial_for_url("velquor://?simulate=1&fault=bogus")
