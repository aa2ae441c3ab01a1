"""Fixtures: the simulated board, and its records as the trace file lists them."""

from __future__ import annotations

import pathlib
from typing import Iterator, List, Tuple

import pytest

import velquor


class Trace:
    """The records a board session wrote and read, from its trace file."""

    def __init__(self, path: pathlib.Path) -> None:
        self.path = path

    def records(self) -> List[Tuple[str, bytes]]:
        out = []
        if not self.path.exists():
            return out
        for line in self.path.read_text().splitlines():
            fields = line.split()
            out.append((fields[1], bytes(int(b, 16) for b in fields[2:12])))
        return out

    def written(self) -> List[bytes]:
        return [r for d, r in self.records() if d == "W"]

    def mark(self) -> int:
        """How many records there are so far: pass to written_since()."""
        return len(self.records())

    def written_since(self, mark: int) -> List[bytes]:
        return [r for d, r in self.records()[mark:] if d == "W"]


@pytest.fixture
def trace(tmp_path: pathlib.Path) -> Trace:
    return Trace(tmp_path / "trace.txt")


@pytest.fixture
def board(trace: Trace) -> Iterator[velquor.Board]:
    with velquor.Board(simulate=True, trace=trace.path) as b:
        yield b
