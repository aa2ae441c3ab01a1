"""Runs velquor on the native HID path for the mocked-kernel test, one
command from the arguments, and prints what it found, one item a line:

    list             path<TAB>board|other<TAB>description, or path<TAB>refused<TAB>reason
    i2c LINE...      the bytes each line read, in hex
    usart BYTES      configures, starts, sends the bytes and prints what came back

Errors are printed as "ERROR <exception class>: <message>" with exit code 1.
"""

import sys

import velquor


def main(command, args):
    if command == "list":
        for e in velquor.list_devices():
            if not e.opens:
                print(f"{e.path}\trefused\t{e.reason}")
            else:
                print(f"{e.path}\t{'board' if e.board else 'other'}\t{e.description}")
    elif command == "i2c":
        with velquor.Board() as board:
            for line in args:
                print(board.i2c.transfer(line).hex())
    elif command == "usart":
        with velquor.Board() as board:
            board.usart.configure(baudrate=9600)
            board.usart.start()
            board.usart.write(bytes.fromhex(args[0]))
            print(board.usart.read(len(args[0]) // 2, timeout=5).hex())


if __name__ == "__main__":
    try:
        main(sys.argv[1], sys.argv[2:])
    except velquor.Error as e:
        print(f"ERROR {type(e).__name__}: {e}")
        sys.exit(1)
