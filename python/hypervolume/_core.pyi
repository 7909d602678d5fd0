# The compiled part of hypervolume (python/src/module.cpp). Callers use the
# package's own functions, which pass their arguments on as they came: the
# compiled part checks and converts them, and warns at the caller's line.
from collections.abc import Sequence

import numpy
import numpy.typing

__version__: str

def volume(
    points: numpy.typing.ArrayLike,
    ref: numpy.typing.ArrayLike | None,
    maximise: bool | Sequence[bool],
    fast: object,
    threads: object,
    /,
) -> float: ...
def contributions(
    points: numpy.typing.ArrayLike,
    ref: numpy.typing.ArrayLike | None,
    maximise: bool | Sequence[bool],
    fast: object,
    threads: object,
    /,
) -> numpy.ndarray: ...
def least_contributor(
    points: numpy.typing.ArrayLike,
    ref: numpy.typing.ArrayLike | None,
    maximise: bool | Sequence[bool],
    fast: object,
    threads: object,
    /,
) -> tuple[int, float]: ...
def select(
    points: numpy.typing.ArrayLike,
    k: object,
    ref: numpy.typing.ArrayLike | None,
    maximise: bool | Sequence[bool],
    greedy: object,
    fast: object,
    threads: object,
    /,
) -> numpy.ndarray: ...
def bounds(
    points: numpy.typing.ArrayLike,
    ref: numpy.typing.ArrayLike | None,
    maximise: bool | Sequence[bool],
    within: object,
    seconds: object,
    threads: object,
    /,
) -> tuple[float, float]: ...
def minimised_columns(maximise: bool | Sequence[bool], objectives: int, /) -> numpy.ndarray: ...
def read(path: bytes, sets: bool) -> tuple[numpy.ndarray | list[numpy.ndarray], str | None]: ...
