"""The simulated board under the names scripts import, for test rigs:
``from velquor.simulated import SMBus`` runs an smbus2-style script on the
simulated board, as ``from velquor import SMBus`` runs it on the real one."""

from __future__ import annotations

from typing import Optional, Sequence, Union

from . import Board as _Board
from . import SMBus as _SMBus

__all__ = ["Board", "SMBus"]


def Board(trace: Optional[str] = None, faults: Sequence[str] = ()) -> _Board:
    """velquor.Board(simulate=True, trace=trace, faults=faults): faults named
    as velquor-cli's --sim-fault takes them."""
    return _Board(simulate=True, trace=trace, faults=faults)


class SMBus(_SMBus):
    """velquor.SMBus on the simulated board."""

    _simulate = True

    def __init__(self, bus: Union[None, int, str, _Board] = None, force: bool = False) -> None:
        super().__init__(bus, force)
