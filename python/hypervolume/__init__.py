"""Exact hypervolumes of fronts of points, the same to the last bit as the
command line computes them.

``volume`` measures a front given as a NumPy array (or anything
``numpy.asarray`` takes) and ``contributions`` each point's share of it that
no other point covers; ``least_contributor`` names the point of the least
share and gives it; ``select`` keeps the points that greedy subset
selection keeps; ``bounds`` gives certified lower and upper bounds of a
volume too costly to finish; ``read`` reads a point file as the command line
reads it, and ``plot`` draws a front with matplotlib. Objectives are
maximised unless ``maximise=False`` (or one bool per objective) says
otherwise.
"""

from __future__ import annotations

import os
import warnings
from collections.abc import Sequence

import numpy
import numpy.typing

from . import _core
from ._core import __version__
from ._plot import plot

__all__ = ["volume", "contributions", "least_contributor", "select", "bounds", "read", "plot", "__version__"]


def volume(
    points: numpy.typing.ArrayLike,
    ref: numpy.typing.ArrayLike | None = None,
    *,
    maximise: bool | Sequence[bool] = True,
    fast: bool = False,
    threads: int | None = None,
) -> float:
    """Exact hypervolume of a front: the measure of the region its points
    dominate, bounded by the reference point.

    Parameters
    ----------
    points : array_like, shape (n, d) or (d,)
        n points of d objectives, one row a point; a 1-D array is one point
        and an empty sequence an empty front. Anything ``numpy.asarray``
        turns into a float array will do. A C-contiguous float64 array is
        read where it lies, without a copy; anything else is converted
        first.
    ref : array_like, shape (d,), optional
        The reference point, d values. The origin when omitted.
    maximise : bool or sequence of bool, default True
        True: objectives are maximised, and the reference point should lie
        at or below every point. False: the front minimises, as most Python
        libraries of the field assume; the volume is then that of the
        negated points with the negated reference point, and the reference
        point should lie at or above every point. One bool per objective
        mixes the two (maximise accuracy, minimise cost): the objectives
        marked False are negated, in the points and the reference point,
        and the volume is that of the front so negated, to the last bit.
    fast : bool, default False
        Measure with the fast engine: the same volume up to rounding,
        usually differing from the default in the last bits only, and the
        one to use on large fronts. Repeatable bit for bit all the same.
    threads : int, optional
        How many threads the computation may use; None means all the cores
        the process may run on. The volume is the same to the last bit
        whatever the number.

    Returns
    -------
    float
        The volume: the same double that the command line computes (and
        prints rounded to ten decimals) and the C++ entry ``frontVolume``
        returns for the same front and reference point. 0.0 for an empty
        front; ``inf`` when some point's box is infinite. Where products
        leave the double range on the way, the volume that unbounded
        doubles give, rounded to a double.

    Raises
    ------
    ValueError
        A NaN among the values ("Point P, value K is NaN", "Reference value
        K is NaN"; counted from 1, as the command line counts); a reference
        point of the wrong length ("Your reference point should have d
        values"); points that are ragged ("Point P has K values, not the C
        of point 1") or not a 2-D array; a volume that infinities leave
        undefined ("The volume is not a number: infinities give 0 * inf or
        inf - inf"); finite values whose volume a double cannot hold ("The
        volume cannot be computed in double precision: ..."); a volume that
        comes out negative, which points below the reference point can give
        ("The volume comes out negative: ..."); threads below 1 ("threads
        must be at least 1, or None for all cores, not N") or above
        2147483647 ("threads must be at most 2147483647, not N"); maximise
        a sequence whose length is not the number of objectives.
    TypeError
        threads neither a whole number nor None ("threads must be a whole
        number or None, not V"); fast not True or False ("fast must be True
        or False, not V"); maximise neither a bool nor a sequence of bools.
    KeyboardInterrupt
        Ctrl-C (or another signal whose handler raises) during the call: a
        front that may take more than a few milliseconds stops within a few
        tens of milliseconds, all its threads joined, and the next call
        computes as usual.
    MemoryError
        Memory ran out.

    Warns
    -----
    RuntimeWarning
        Some points lie below the reference point in some objective: "N
        points lie below the reference point; the volume assumes the
        reference point lies at or below every point". With an objective
        minimised, points beyond it (above it in a minimised objective):
        "N points lie beyond the reference point (above it in a minimised
        objective, below it in a maximised one); ...". Differences are taken as absolute values, so such points
        still count, but the volume then means little. Filter it, or make
        it an error, with the ``warnings`` module.

    See Also
    --------
    read : a point file as an array.

    Notes
    -----
    Every difference, product and sum is one IEEE-754 double operation in a
    fixed order, so the same front gives the same volume on every run and
    every machine. Dominated and repeated points add nothing.

    Examples
    --------
    >>> import hypervolume
    >>> hypervolume.volume([[1, 3, 2], [3, 1, 2], [2, 2, 1]])
    11.0
    >>> hypervolume.volume([[1, 3], [2, 2], [3, 1]], ref=[0, 0])
    6.0

    A minimising front, measured against the reference point (4, 4):

    >>> hypervolume.volume([[1, 3], [2, 2], [3, 1]], ref=[4, 4], maximise=False)
    6.0

    Accuracy maximised, cost minimised, against accuracy 0 and cost 10:

    >>> hypervolume.volume([[0.5, 8], [0.25, 2]], ref=[0, 10], maximise=[True, False])
    2.5
    """
    return _core.volume(points, ref, maximise, fast, threads)


def contributions(
    points: numpy.typing.ArrayLike,
    ref: numpy.typing.ArrayLike | None = None,
    *,
    maximise: bool | Sequence[bool] = True,
    fast: bool = False,
    threads: int | None = None,
) -> numpy.ndarray:
    """Each point's contribution to the volume of its front: the volume
    that the point alone dominates, which the front loses without it.

    Parameters
    ----------
    points : array_like, shape (n, d) or (d,)
        The front, as ``volume`` takes it.
    ref : array_like, shape (d,), optional
        The reference point, d values. The origin when omitted.
    maximise : bool or sequence of bool, default True
        As for ``volume``: False measures the negated points against the
        negated reference point; one bool per objective negates those
        marked False.
    fast : bool, default False
        Compute every contribution with the fast engine, from one sweep of
        the front (n log n for two and three objectives), as the command
        line's ``--fast --contributions`` does: the same values up to
        rounding, exactly 0.0 for dominated and repeated points, bits that
        depend on the points alone; on one thread. A front with an
        infinity or a point below the reference point gets the default
        engine's.
    threads : int, optional
        How many threads the computation may use; None means all the cores
        the process may run on. The contributions are the same to the last
        bit whatever the number.

    Returns
    -------
    numpy.ndarray, shape (n,), float64
        One contribution per point, in the order of the points: the same
        doubles that the C++ entry ``frontContributions`` fills in and the
        command line prints with ``--contributions``. A point that another
        point equals or dominates contributes exactly 0.0; none is
        negative. An empty front gives an empty array.

    Raises
    ------
    ValueError
        As for ``volume``, in its words, since the volume is measured
        first, as the command line's ``--contributions`` measures it; a
        point below the reference point in some objective ("Contributions
        are not defined for points below the reference point: ..."), where
        the boxes by absolute differences would give contributions that the
        volume cannot hold; and a contribution that infinities leave
        undefined ("A contribution is not a number: infinities give 0 * inf
        or inf - inf").
    TypeError
        As for ``volume``.
    KeyboardInterrupt
        As for ``volume``.
    MemoryError
        Memory ran out.

    See Also
    --------
    volume : the volume of the whole front.

    Notes
    -----
    Each contribution is computed directly, as the point's box less the
    volume of the other points clipped to it, not as the difference of two
    volumes, which would lose a small contribution to the rounding of the
    large ones. The least contributor among the points that no other point
    dominates, as selection by hypervolume wants it, is the first index of
    the smallest value among those points.

    Examples
    --------
    >>> import hypervolume
    >>> hypervolume.contributions([[1, 3], [2, 2], [3, 1], [1, 1]])
    array([1., 1., 1., 0.])
    >>> hypervolume.contributions([[1, 3], [3, 1]], ref=[4, 4], maximise=False)
    array([2., 2.])
    >>> hypervolume.contributions([[1, 1], [3, 3]], ref=[0, 4], maximise=[True, False])
    array([2., 2.])
    >>> hypervolume.contributions([[1, 3, 2], [3, 1, 2], [2, 2, 1]], fast=True)
    array([3., 3., 1.])
    """
    return _core.contributions(points, ref, maximise, fast, threads)


def least_contributor(
    points: numpy.typing.ArrayLike,
    ref: numpy.typing.ArrayLike | None = None,
    *,
    maximise: bool | Sequence[bool] = True,
    fast: bool = True,
    threads: int | None = None,
) -> tuple[int, float]:
    """The least contributor of the front and its contribution: the point
    that selection by hypervolume drops first.

    Parameters
    ----------
    points : array_like, shape (n, d) or (d,)
        The front, as ``volume`` takes it.
    ref : array_like, shape (d,), optional
        The reference point, d values. The origin when omitted.
    maximise : bool or sequence of bool, default True
        As for ``volume``.
    fast : bool, default True
        Compute with the fast engine's contributions, as
        ``contributions(..., fast=True)`` and the command line's
        ``--fast --least`` do; False takes the default engine's.
    threads : int, optional
        As for ``contributions``.

    Returns
    -------
    (int, float)
        The index of the least contributor among the points that no other
        point dominates (the first in the front's order among equal ones; a
        repeated point is such a point, and contributes 0.0), and its
        contribution: exactly the index and the value that
        ``contributions`` with the same ``fast`` gives, so that exact ties
        and values one unit in the last place apart name the same point.
        With ``fast`` from seven to ten objectives not every contribution
        is computed (bounds from the fast engine's division, refined where
        the least may be); the value then has ``contributions``' bits
        wherever its division runs to its end, and agrees up to rounding
        on the fronts where it gives up. (-1, 0.0) for an empty front.

    Raises
    ------
    ValueError
        As for ``contributions``.
    TypeError
        As for ``volume``.
    KeyboardInterrupt
        As for ``volume``.
    MemoryError
        Memory ran out.

    See Also
    --------
    contributions : every point's contribution.
    select : greedy selection, which drops the least contributor step by step.

    Examples
    --------
    >>> import hypervolume
    >>> hypervolume.least_contributor([[1, 3], [2, 2], [3, 1], [2, 2]])
    (1, 0.0)
    >>> hypervolume.least_contributor([[1, 3], [2, 2.5], [3, 1]])
    (0, 0.5)
    """
    return _core.least_contributor(points, ref, maximise, fast, threads)


def select(
    points: numpy.typing.ArrayLike,
    k: int,
    ref: numpy.typing.ArrayLike | None = None,
    *,
    maximise: bool | Sequence[bool] = True,
    greedy: str = "decremental",
    fast: bool = True,
    threads: int | None = None,
) -> numpy.ndarray:
    """The k points that greedy hypervolume subset selection keeps, as the
    command line's ``--keep`` selects them.

    Parameters
    ----------
    points : array_like, shape (n, d) or (d,)
        The front, as ``volume`` takes it.
    k : int
        How many points to keep, at least 1; k >= n keeps every point.
    ref : array_like, shape (d,), optional
        The reference point, d values. The origin when omitted.
    maximise : bool or sequence of bool, default True
        As for ``volume``.
    greedy : {"decremental", "incremental"}, default "decremental"
        "decremental" removes, one at a time, the point of least
        contribution among those left (the first index of equal ones, so
        dominated and repeated points go first), with the contributions
        updated after each removal. "incremental" adds, one at a time, the
        point that adds most volume to those kept (the first index of equal
        ones); its kept volume is at least 1 - 1/e of the best subset's.
    fast : bool, default True
        Select with the fast engine's contributions, updated after each
        step. False computes every step afresh with the default engine:
        the same choices on exact fronts, and far slower.
    threads : int, optional
        How many threads the default engine's computations may use; None
        means all the cores the process may run on. The fast selection
        runs on the calling thread.

    Returns
    -------
    numpy.ndarray, shape (min(k, n),), int64
        The kept rows' indices, ascending.

    Raises
    ------
    ValueError
        As for ``volume``; k below 1; an unknown greedy; a contribution
        that infinities leave undefined; a point below the reference point
        (beyond it, with objectives minimised), as for ``contributions``.
    TypeError
        k not a whole number ("k must be a whole number, not 2.0"), threads
        as for ``volume``, fast not True or False ("fast must be True or
        False, not 'no'").
    KeyboardInterrupt
        As for ``volume``: every selection, however small, is computed on a
        thread of its own that Ctrl-C stops between its steps and within
        them.

    Warns
    -----
    RuntimeWarning
        Some points lie below the reference point, as for ``volume``.

    See Also
    --------
    contributions : each point's contribution to the whole front.

    Examples
    --------
    >>> import hypervolume
    >>> hypervolume.select([[1, 3, 2], [3, 1, 2], [2, 2, 1]], 2)
    array([0, 1])
    >>> hypervolume.select([[1, 5], [2, 4], [3, 3], [4, 2], [5, 1]], 2, greedy="incremental")
    array([0, 2])
    """
    return _core.select(points, k, ref, maximise, greedy, fast, threads)


def bounds(
    points: numpy.typing.ArrayLike,
    ref: numpy.typing.ArrayLike | None = None,
    *,
    within: float | None = None,
    seconds: float | None = None,
    maximise: bool | Sequence[bool] = True,
    threads: int | None = None,
) -> tuple[float, float]:
    """Certified lower and upper bounds of a front's volume, for fronts of
    many objectives whose exact volume would take too long.

    The space is divided into boxes: the boxes measured so far give the
    lower bound, and each box still to measure adds the box bounding the
    points that reach into it to the upper bound. Both are certain for the
    real volume of the points as given: every rounding on the way is taken
    outwards. Refinement stops at the first of ``within`` and ``seconds``;
    with neither, it runs to the end, where the bounds lie within a few
    units in the last place of the volume.

    Parameters
    ----------
    points, ref, maximise, threads
        As for ``volume``.
    within : float, optional
        Stop once ``hi - lo <= within * lo`` (0.01: a gap of 1 %). Above 0.
    seconds : float, optional
        Stop after this much wall time. Above 0.

    Returns
    -------
    (float, float)
        ``(lo, hi)`` with ``lo <= V <= hi``. With ``within`` and no
        ``seconds`` the same bits on every run, thread count and order of
        the points; with ``seconds`` they depend on the machine's speed.
        ``(0.0, 0.0)`` for a volume of 0.

    Raises
    ------
    ValueError
        As ``volume`` for the points and the reference point; within or
        seconds 0, below 0 or NaN ("within needs a number above 0 (for the
        exact volume, leave it out), not 0"); a point below the reference
        point in some objective (beyond it in a minimised one) or an
        infinity ("Bounds need ..."), which ``volume`` measures by other
        rules.
    TypeError
        within or seconds neither a number nor None; threads and maximise
        as for ``volume``.
    KeyboardInterrupt
        Ctrl-C during the call, as for ``volume``.

    Examples
    --------
    >>> import hypervolume
    >>> hypervolume.bounds([[1, 3], [2, 2], [3, 1]], within=0.01)
    (6.0, 6.0)
    """
    return _core.bounds(points, ref, maximise, within, seconds, threads)


def read(
    path: str | bytes | os.PathLike, *, sets: bool = False, strict: bool = False
) -> numpy.ndarray | list[numpy.ndarray]:
    """The point file at path as the command line reads it.

    Plain text, one point per line, values separated by blanks or tabs; the
    whole file is one front, or with ``sets=True`` each run of lines between
    lines that hold no value, as ``hypervolume --sets`` reads it. The rules
    are the command line's: lines that hold no value are skipped, every
    point needs as many values as the last line of its front that holds
    values (further values are ignored), and values are read as C's
    ``strtod`` reads them: a word is 0 and characters after a number are
    ignored, so ``1,2`` reads as 1. Such tokens draw a warning, or with
    ``strict=True`` a refusal.

    Parameters
    ----------
    path : str, bytes or os.PathLike
        The file.
    sets : bool, default False
        True: one or more lines without values end a front, and each front
        takes its number of objectives from its own last line; no front is
        empty.
    strict : bool, default False
        True: a file with text that is not wholly a number is refused
        (ValueError) instead of read with a warning, as the command line's
        ``--strict`` refuses it.

    Returns
    -------
    numpy.ndarray, shape (n, d), float64; or list of them with sets=True
        One row a point. An empty file gives shape (0, 0), or with
        sets=True an empty list.

    Raises
    ------
    FileNotFoundError, PermissionError, IsADirectoryError, OSError
        The file could not be opened ("File F could not be opened") or
        read ("File F could not be read: REASON").
    ValueError
        The file's content was refused, with the command line's message: a
        line with too few values, a NaN among the values that count, more
        points or values than the engine takes; with strict=True, text
        that is not wholly a number, with the warning's text.
    MemoryError
        Memory ran out.

    Warns
    -----
    RuntimeWarning
        Some tokens were not wholly a number, with the command line's
        text: "2 values were read from text that is not wholly a number
        (first: line 1, "1,2" read as 1); see CAVEATS" (CAVEATS: the
        manual page's section on the reading rules).

    Examples
    --------
    >>> import hypervolume, tempfile
    >>> with tempfile.NamedTemporaryFile("w", suffix=".txt") as file:
    ...     _ = file.write("1 2\\n2 1\\n\\n1 2 3\\n")
    ...     file.flush()
    ...     fronts = hypervolume.read(file.name, sets=True)
    >>> fronts
    [array([[1., 2.],
           [2., 1.]]), array([[1., 2., 3.]])]
    >>> [hypervolume.volume(front) for front in fronts]
    [3.0, 6.0]

    A comma-separated file reads, with a warning, as one objective:

    >>> import warnings
    >>> with tempfile.NamedTemporaryFile("w", suffix=".csv") as file:
    ...     _ = file.write("1,2\\n2,1\\n")
    ...     file.flush()
    ...     with warnings.catch_warnings(record=True) as caught:
    ...         warnings.simplefilter("always")
    ...         front = hypervolume.read(file.name)
    >>> front
    array([[1.],
           [2.]])
    >>> print(caught[0].message)
    2 values were read from text that is not wholly a number (first: line 1, "1,2" read as 1); see CAVEATS
    """
    name = os.fsencode(path)
    if b"\0" in name:
        raise ValueError("embedded null byte")
    fronts, warning = _core.read(name, sets=bool(sets))
    if warning is not None:
        if strict:
            raise ValueError(warning)
        warnings.warn(warning, RuntimeWarning, stacklevel=2)
    return fronts

