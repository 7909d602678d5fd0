"""The message table: each refusal in the words of the command line, of
the front as given and of the same front negated with every objective
minimised (maximise=False against -m). The library's own texts are checked
against the command line's from the same rows in
tests/refusal_reasons_test.cpp."""

import math

import pytest

import hypervolume

INF = math.inf

# name, points (the reference point is the origin), the Python call, the
# command line's options for the same entry
ROWS = [
    ("infinities without a volume", [[INF, 0], [1, 1]], hypervolume.volume, []),
    ("partial volumes of 1e600 and 1e-600", [[1e300, 1e300, 0], [1e-300, 1e-300, 1e300]], hypervolume.volume, []),
    ("a volume above the largest double", [[1e200, 1e200], [1, 1]], hypervolume.volume, []),
    ("a negative volume", [[1, 1, -10], [-5, 1, -1]], hypervolume.volume, []),
    ("contributions below the reference", [[-2, -2, -3], [0, 3, 1]], hypervolume.contributions, ["-c"]),
    ("the least below the reference", [[-2, -2, -3], [0, 3, 1]], hypervolume.least_contributor, ["-f", "--least"]),
    (
        "a selection below the reference",
        [[-2, -2, -3], [0, 3, 1]],
        lambda points, ref, maximise: hypervolume.select(points, 1, ref, maximise=maximise),
        ["--keep", "1"],
    ),
    (
        "a contribution 0 * inf in a selection",
        [[INF, 0], [1, INF]],
        lambda points, ref, maximise: hypervolume.select(points, 1, ref, maximise=maximise),
        ["--keep", "1"],
    ),
    (
        "bounds below the reference",
        [[1, 2], [-1, 3]],
        lambda points, ref, maximise: hypervolume.bounds(points, ref, within=0.01, maximise=maximise),
        ["--within", "0.01"],
    ),
    (
        "bounds of an infinity",
        [[INF, 1], [1, 2]],
        lambda points, ref, maximise: hypervolume.bounds(points, ref, within=0.01, maximise=maximise),
        ["--within", "0.01"],
    ),
]


@pytest.mark.parametrize("name, points, call, options", ROWS, ids=[row[0] for row in ROWS])
@pytest.mark.parametrize("minimised", [False, True], ids=["maximised", "minimised"])
def test_each_refusal_reads_as_the_command_lines(name, points, call, options, minimised, write_front, command_line):
    sign = -1.0 if minimised else 1.0
    front = [[sign * v for v in point] for point in points]
    reference = [sign * 0.0] * len(points[0])
    done = command_line(write_front(front), reference, (["-m"] if minimised else []) + options)
    assert done.returncode == 1 and done.stdout == ""
    words = done.stderr.splitlines()[-1]
    with pytest.raises(ValueError) as refused:
        call(front, reference, maximise=not minimised)
    assert str(refused.value) == words
    if minimised and "below the reference" in name:
        assert "beyond" in words
