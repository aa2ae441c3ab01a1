"""A Python thread runs while another waits on the board."""

import threading

import velquor


def test_second_thread_uses_the_board_while_a_read_waits(board):
    board.usart.configure()
    board.usart.start()
    got = []
    reader = threading.Thread(target=lambda: got.append(board.usart.read(3)))  # no timeout
    reader.start()
    # The reader blocks in the board's wait: this thread still runs, and
    # its exchanges interleave with the reader's polls.
    for _ in range(20):
        assert board.i2c.read_byte_data(0x28, 0) == ord("H")
    assert reader.is_alive() and got == []
    board.usart.write(b"abc")
    reader.join(timeout=10)
    assert not reader.is_alive()
    assert got == [b"abc"]


def test_two_boards_in_two_threads_keep_their_own_state():
    errors = []

    def work(value):
        try:
            with velquor.Board(simulate=True) as b:
                b.spi.configure()
                for address in range(0, 256, 17):
                    b.spi.write(address, value)
                    assert b.spi.read(address) == bytes([value])
                    assert b.i2c.read_byte_data(0x28, 1) == ord("e")
        except Exception as e:  # reported below
            errors.append(e)

    threads = [threading.Thread(target=work, args=(v,)) for v in (0x11, 0x22)]
    for t in threads:
        t.start()
    for t in threads:
        t.join(timeout=60)
    assert errors == []
