"""hypervolume.plot: a picture of a front with matplotlib, which is
imported only when a picture is asked for, so that the rest of the package
needs NumPy alone."""

from __future__ import annotations

from collections.abc import Sequence
from typing import Any

import numpy
import numpy.typing

# The dominated region, the staircase and the reference point; the colours
# of the exclusive rectangles come from _CONTRIBUTION_COLOURS.
_REGION_COLOUR = "#c6dbef"
_STAIRCASE_COLOUR = "#08519c"
_POINT_COLOUR = "#08306b"
_REFERENCE_COLOUR = "#a50f15"
_LEAST_COLOUR = "#e6550d"
_CONTRIBUTION_COLOURS = "viridis"


def plot(
    points: numpy.typing.ArrayLike,
    ref: numpy.typing.ArrayLike | None = None,
    *,
    maximise: bool | Sequence[bool] = True,
    contributions: bool = False,
    ax: Any = None,
) -> Any:
    """Draws a front of two or three objectives with matplotlib.

    Two objectives: the points, the staircase that bounds what they
    dominate, that region shaded, and the reference point. With
    ``contributions=True`` each point's exclusive rectangle, the part of
    the region that it alone dominates, has a shade of its own (the rest
    of the region stays the plain shade) and the least contributor is
    ringed. Three objectives: the points in 3-D and the reference point;
    with ``contributions=True`` the points are coloured by their
    contribution and the least contributor is ringed.

    Parameters
    ----------
    points : array_like, shape (n, 2) or (n, 3)
        The front, as ``volume`` takes it.
    ref : array_like, shape (d,), optional
        The reference point; the origin when omitted.
    maximise : bool or sequence of bool, default True
        As for ``volume``: which objectives are maximised. The picture is
        drawn in the values as given; a minimised objective's region
        reaches from the points up to the reference point.
    contributions : bool, default False
        Show each point's contribution, as ``contributions`` computes it.
    ax : matplotlib Axes, optional
        Where to draw (for three objectives, 3-D axes); a new figure's
        axes when omitted.

    Returns
    -------
    matplotlib.axes.Axes
        The axes drawn on, for the caller to add to, label or save. The
        shaded patches carry ``gid`` values: "dominated region" for the
        region and "contribution I" for point I's rectangle.

    Raises
    ------
    ValueError
        The front has neither two nor three objectives, or is refused as
        ``volume`` refuses it; an empty front without ``ref`` (whose
        reference point alone says how many objectives it has: with one,
        the empty front is drawn as the reference point and no region).
    ImportError
        matplotlib is not installed.

    Notes
    -----
    Only points that lie beyond the reference point in every objective, in
    the orientation asked for, shade the region; a point on its bounds or
    behind them is drawn, but dominates nothing here.

    Examples
    --------
    >>> import matplotlib
    >>> matplotlib.use("Agg")
    >>> import hypervolume
    >>> ax = hypervolume.plot([[1, 3], [2, 2], [3, 1]], ref=[0, 0], contributions=True)
    >>> ax.set_title(f"hypervolume {hypervolume.volume([[1, 3], [2, 2], [3, 1]]):g}")
    Text(...)
    >>> ax.figure.savefig("front.png")  # doctest: +SKIP

    A minimised front is drawn as given, its region above the points:

    >>> ax = hypervolume.plot([[1, 3], [3, 1]], ref=[4, 4], maximise=False)
    >>> [p.get_gid() for p in ax.patches]
    ['dominated region']
    """
    from . import _core, contributions as exclusive_volumes, volume

    given = numpy.asarray(points, dtype=numpy.float64)
    if given.ndim == 1 and given.size == 0:
        # An empty front, as volume takes it: as wide as the reference point,
        # which alone says how many objectives there are to draw.
        if ref is None:
            raise ValueError("plot draws an empty front against its reference point: give ref")
        given = given.reshape(0, numpy.asarray(ref).size)
    if given.ndim == 1:
        given = given.reshape(1, -1)
    if given.ndim != 2 or given.shape[1] not in (2, 3):
        width = given.shape[1] if given.ndim == 2 else given.ndim
        raise ValueError(f"plot draws fronts of 2 or 3 objectives, not {width}")
    objectives = given.shape[1]
    reference = numpy.zeros(objectives) if ref is None else numpy.asarray(ref, dtype=numpy.float64)
    # Either refuses the front as volume() refuses it; the shares cost about
    # a volume per point, so only a picture of them computes them.
    if contributions:
        shares = exclusive_volumes(given, reference, maximise=maximise)
    else:
        volume(given, reference, maximise=maximise)
        shares = None
    # -1 for a minimised objective: times sign, every objective is maximised.
    sign = numpy.where(_core.minimised_columns(maximise, objectives), -1.0, 1.0)

    if ax is None:
        import matplotlib.pyplot as pyplot

        figure = pyplot.figure()
        ax = figure.add_subplot(projection="3d") if objectives == 3 else figure.add_subplot()
    if objectives == 2:
        _draw_two(ax, given, reference, sign, shares)
    else:
        _draw_three(ax, given, reference, sign, shares)
    labels = (ax.set_xlabel, ax.set_ylabel, getattr(ax, "set_zlabel", None))
    for axis in range(objectives):
        labels[axis](f"objective {axis + 1} ({'minimised' if sign[axis] < 0 else 'maximised'})")
    return ax


def _staircase(front: numpy.ndarray, reference: numpy.ndarray) -> numpy.ndarray:
    """The indices of the points that bound the region, in maximised
    coordinates: beyond the reference point in both objectives, dominated by
    none, one of each set of equal points; by increasing first value."""
    inside = numpy.flatnonzero(numpy.all(front > reference, axis=1))
    # Decreasing first value, then decreasing second: a point is on the
    # staircase when its second value beats every one before it.
    order = inside[numpy.lexsort((-front[inside, 1], -front[inside, 0]))]
    kept = []
    highest = -numpy.inf
    for index in order:
        if front[index, 1] > highest:
            kept.append(index)
            highest = front[index, 1]
    return numpy.array(kept[::-1], dtype=numpy.intp)


def _exclusive_outline(front: numpy.ndarray, index: int, low: numpy.ndarray, high: numpy.ndarray) -> numpy.ndarray:
    """The part of the box [low, high] that no point but front[index]
    dominates, as a polygon, in maximised coordinates. Only points that
    front[index] dominates reach into that box (its neighbours on the
    staircase bound it); their boxes, clipped to it, make a staircase from
    its low corner, and the point's own part is what lies above it."""
    others = numpy.delete(front, index, axis=0)
    clipped = numpy.minimum(others, high)
    inner = clipped[_staircase(clipped, low)]
    corners = [(low[0], high[1])]
    for k, (cx, cy) in enumerate(inner):
        corners.append((low[0] if k == 0 else inner[k - 1][0], cy))
        corners.append((cx, cy))
    corners.append((inner[-1][0] if inner.size else low[0], low[1]))
    corners += [(high[0], low[1]), (high[0], high[1])]
    return numpy.array(corners)


def _least(shares: numpy.ndarray, front: numpy.ndarray) -> int | None:
    """The least contributor among the points that no other dominates, the
    first of equal ones, as the command line's least names it."""
    candidates = [
        i
        for i in range(len(front))
        if not numpy.any(numpy.all(front >= front[i], axis=1) & numpy.any(front > front[i], axis=1))
    ]
    if not candidates:
        return None
    return min(candidates, key=lambda i: (shares[i], i))


def _draw_two(ax, given, reference, sign, shares) -> None:
    from matplotlib.patches import Polygon

    front = given * sign
    bound = reference * sign
    steps = _staircase(front, bound)
    if steps.size:
        x = front[steps, 0]
        y = front[steps, 1]
        # The region's outline, from the reference point up the second
        # objective, along the staircase and back down the first.
        corners = [(bound[0], bound[1]), (bound[0], y[0])]
        for k in range(steps.size):
            corners.append((x[k], y[k]))
            corners.append((x[k], y[k + 1] if k + 1 < steps.size else bound[1]))
        outline = numpy.array(corners) * sign
        ax.add_patch(Polygon(outline, closed=True, facecolor=_REGION_COLOUR, edgecolor="none", gid="dominated region",
                             zorder=1))
        if shares is not None:
            import matplotlib

            colours = matplotlib.colormaps[_CONTRIBUTION_COLOURS](numpy.linspace(0.15, 0.95, steps.size))
            for k, index in enumerate(steps):
                if shares[index] <= 0:
                    continue  # an equal point shares its part: it is no one's own
                low = numpy.array([x[k - 1] if k > 0 else bound[0], y[k + 1] if k + 1 < steps.size else bound[1]])
                own = _exclusive_outline(front, index, low, front[index]) * sign
                ax.add_patch(Polygon(own, closed=True, facecolor=colours[k], edgecolor="none",
                                     gid=f"contribution {index}", zorder=2))
        ax.plot(outline[1:-1, 0], outline[1:-1, 1], color=_STAIRCASE_COLOUR, linewidth=1.2, zorder=3)
    ax.scatter(given[:, 0], given[:, 1], s=14, color=_POINT_COLOUR, zorder=4, label="points")
    ax.scatter([reference[0]], [reference[1]], s=40, marker="x", color=_REFERENCE_COLOUR, zorder=4,
               label="reference point")
    if shares is not None:
        least = _least(shares, front)
        if least is not None:
            ax.scatter([given[least, 0]], [given[least, 1]], s=120, facecolors="none", edgecolors=_LEAST_COLOUR,
                       linewidths=1.5, zorder=5, label="least contributor")
    ax.autoscale_view()


def _draw_three(ax, given, reference, sign, shares) -> None:
    if shares is None:
        ax.scatter(given[:, 0], given[:, 1], given[:, 2], s=14, color=_POINT_COLOUR, label="points")
    else:
        ax.scatter(given[:, 0], given[:, 1], given[:, 2], s=14, c=shares, cmap=_CONTRIBUTION_COLOURS,
                   label="points, by contribution")
        least = _least(shares, given * sign)
        if least is not None:
            ax.scatter([given[least, 0]], [given[least, 1]], [given[least, 2]], s=120, facecolors="none",
                       edgecolors=_LEAST_COLOUR, linewidths=1.5, label="least contributor")
    ax.scatter([reference[0]], [reference[1]], [reference[2]], s=40, marker="x", color=_REFERENCE_COLOUR,
               label="reference point")
