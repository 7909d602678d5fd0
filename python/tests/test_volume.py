"""hypervolume.volume: the command line's bits, every input form NumPy
users pass, the errors and the warning, and threads."""

import concurrent.futures
import re
import subprocess
import sys
import tracemalloc
import warnings
from pathlib import Path

import numpy
import pytest

import hypervolume

SOURCE = Path(__file__).resolve().parents[2]
FILES = sorted(
    [*(SOURCE / "examples").glob("*.txt"), *(SOURCE / "tests/fixtures/hostile").iterdir(),
     *(SOURCE / "tests/fixtures/read").iterdir()]
)
# objectives, points of each kind (see random_front)
RANDOM_FRONTS = [(2, 400), (3, 150), (4, 80), (5, 40), (6, 25), (7, 16), (8, 12)]
BELOW_PREFIX = "Warning: "
BELOW_TEXT = " below the reference point; "


def volume_and_warnings(*args, **kwargs):
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        result = hypervolume.volume(*args, **kwargs)
    return result, [str(w.message) for w in caught if w.category is RuntimeWarning]


@pytest.mark.parametrize("path", FILES, ids=lambda p: p.name)
def test_every_file_as_the_command_line_does(path, command_line, entry_volume):
    """The same line, the same warning or the same refusal as the command
    line, and the entry's bits, on the examples and the hostile files."""
    run = command_line(path)
    if run.returncode != 0:
        with pytest.raises(ValueError) as refused:
            hypervolume.volume(hypervolume.read(path))
        assert str(refused.value) == run.stderr.splitlines()[0]
        return
    with warnings.catch_warnings(record=True) as reading:
        warnings.simplefilter("always")
        front = hypervolume.read(path)
    # read() warns of tokens not wholly a number, as the command line does.
    assert [BELOW_PREFIX + str(w.message) for w in reading] == [
        line for line in run.stderr.splitlines() if "not wholly a number" in line
    ]
    result, warned = volume_and_warnings(front)
    assert f"hv(1) = {result:.10f}" == run.stdout.splitlines()[-1]
    assert result.hex() == entry_volume(path).hex()
    # volume() warns of points below the reference; a warning about reading
    # the file (values ignored) is not its to give.
    assert [BELOW_PREFIX + text for text in warned] == [
        line for line in run.stderr.splitlines() if line.startswith(BELOW_PREFIX) and BELOW_TEXT in line
    ]


@pytest.mark.parametrize("objectives, count", RANDOM_FRONTS)
@pytest.mark.parametrize("seed", [1, 2])
def test_random_fronts_bit_for_bit(objectives, count, seed, front_of, write_front, command_line, entry_volume):
    front = front_of(objectives, count, seed)
    # A reference below every point, away from the origin.
    reference = front.min(axis=0) - numpy.random.default_rng(seed).random(objectives) / 4
    path = write_front(front)
    for ref in (None, reference):
        args = () if ref is None else ref
        result = hypervolume.volume(front, ref)
        assert result.hex() == entry_volume(path, args).hex()
        assert f"hv(1) = {result:.10f}" == command_line(path, args).stdout.splitlines()[-1]


@pytest.mark.parametrize("objectives, count", RANDOM_FRONTS)
def test_minimising_is_the_negated_front(objectives, count, front_of):
    front = front_of(objectives, count, seed=3)
    reference = numpy.full(objectives, -0.5)
    assert hypervolume.volume(-front, -reference, maximise=False).hex() == hypervolume.volume(front, reference).hex()


FRONT = numpy.random.default_rng(4).random((30, 5))
INTEGERS = numpy.random.default_rng(5).integers(0, 9, size=(40, 4))
# name                  front as the caller passes it                         the C-contiguous float64 copy
INPUTS = [
    ("list",             FRONT.tolist(),                                       FRONT),
    ("tuple of tuples",  tuple(map(tuple, FRONT.tolist())),                    FRONT),
    ("Fortran order",    numpy.asfortranarray(FRONT),                          FRONT),
    ("every other row",  numpy.vstack([FRONT, FRONT])[::2],                    numpy.vstack([FRONT, FRONT])[::2].copy()),
    ("columns of wider", numpy.hstack([FRONT, FRONT])[:, 2:7],                 numpy.hstack([FRONT, FRONT])[:, 2:7].copy()),
    ("reversed",         FRONT[::-1],                                          FRONT[::-1].copy()),
    ("float32",          FRONT.astype(numpy.float32),                          FRONT.astype(numpy.float32).astype(numpy.float64)),
    ("int64",            INTEGERS,                                             INTEGERS.astype(numpy.float64)),
    ("int8 list",        INTEGERS.astype(numpy.int8).tolist(),                 INTEGERS.astype(numpy.float64)),
    ("one point, 1-D",   FRONT[7],                                             FRONT[7:8].copy()),
    ("big-endian",       FRONT.astype(">f8"),                                  FRONT),
]


@pytest.mark.parametrize("name, given, copy", INPUTS, ids=[i[0] for i in INPUTS])
def test_input_forms_give_the_volume_of_the_float64_copy(name, given, copy):
    assert copy.flags.c_contiguous and copy.dtype == numpy.float64
    reference = [0.0] * copy.shape[1]
    assert hypervolume.volume(given, reference).hex() == hypervolume.volume(copy, reference).hex()


@pytest.mark.parametrize(
    "front, ref, expected",
    [
        (numpy.empty((0, 3)), None, 0.0),
        (numpy.empty((0, 3)), [1, 2, 3], 0.0),
        ([], None, 0.0),
        ([], [1, 2], 0.0),
        ([[-2, 3]], None, 6.0),  # below the reference: absolute differences, and a warning
        ([[numpy.inf, 1]], None, numpy.inf),
        ([[1e200, 1e200, 1e-200]], None, 1e200),  # 1e400 on the way
    ],
)
def test_edge_fronts(front, ref, expected):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", RuntimeWarning)
        assert hypervolume.volume(front, ref) == expected


def peak_traced_during(call):
    tracemalloc.start()
    try:
        call()
        return tracemalloc.get_traced_memory()[1]
    finally:
        tracemalloc.stop()


def test_no_copy_of_a_c_contiguous_float64_array():
    """NumPy reports its allocations to tracemalloc: converting an array
    would show as its size; the C++ engine's own workspace does not show."""
    front = numpy.random.default_rng(6).random((500_000, 2))
    taken = peak_traced_during(lambda: hypervolume.volume(front))
    copied = peak_traced_during(lambda: hypervolume.volume(numpy.asfortranarray(front)))
    assert copied >= front.nbytes  # the measurement sees a copy where there is one
    assert taken < front.nbytes / 100


def test_warning_below_the_reference_with_the_command_line_text():
    text = (
        "2 points lie below the reference point; the volume assumes the reference point lies at or below every point"
    )
    front = [[1, 5], [5, 1], [3, 3]]
    with pytest.warns(RuntimeWarning) as caught:
        hypervolume.volume(front, [2, 2])
    assert [str(w.message) for w in caught] == [text]
    assert caught[0].filename == __file__  # it points at the caller's line
    # Minimising, "below" is beyond the reference on the far side.
    with pytest.warns(RuntimeWarning, match="^2 points lie"):
        hypervolume.volume(front, [2, 6], maximise=False)
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        hypervolume.volume(front, [1, 1])  # on the reference is not below it
        with pytest.raises(RuntimeWarning, match="^1 point lies below"):
            hypervolume.volume(front, [0, 2])


NAN = float("nan")
# points                      ref                kwargs                  error                message (re.fullmatch)
ERRORS = [
    ([[1, 2], [NAN, 1]],        None,             {},                     ValueError,          r"Point 2, value 1 is NaN"),
    ([[1, 2], [2, NAN]],        [NAN, 0],         {},                     ValueError,          r"Point 2, value 2 is NaN"),
    ([[1, 2], [2, 1]],          [0, NAN],         {},                     ValueError,          r"Reference value 2 is NaN"),
    ([[1, 2], [2, 1]],          [0, 0, 0],        {},                     ValueError,          r"Your reference point should have 2 values"),
    ([[1, 2], [2, 1]],          [0],              {},                     ValueError,          r"Your reference point should have 2 values"),
    ([[1, 2], [2, 1]],          [[0, 0]],         {},                     ValueError,          r"Your reference point should have 2 values"),
    ([[1, 2], [2, 1]],          0,                {},                     ValueError,          r"Your reference point should have 2 values"),
    ([[1, 2], [2]],             None,             {},                     ValueError,          r"Point 2 has 1 value, not the 2 of point 1"),
    ([[1, 2, 3], [2, 1, 0], [1, 2]], None,        {},                     ValueError,          r"Point 3 has 2 values, not the 3 of point 1"),
    (numpy.ones((2, 2, 2)),     None,             {},                     ValueError,          r"points must be a 2-D array, .* not 3-D"),
    (5.0,                       None,             {},                     ValueError,          r"points must be a 2-D array, .* not 0-D"),
    (numpy.empty((3, 0)),       None,             {},                     ValueError,          r"Every point needs at least one value"),
    ([["1", "x"]],              None,             {},                     ValueError,          r"could not convert string to float: 'x'"),
    ([[numpy.inf, 0]],          None,             {},                     ValueError,
     re.escape("The volume is not a number: infinities give 0 * inf or inf - inf")),
    ([[1e300, 1e300, 0], [1e-300, 1e-300, 1e300]], None, {},              ValueError,
     re.escape("The volume cannot be computed in double precision: its partial volumes span more than the range "
               "of a double")),
    ([[1e200, 1e200, 1e200]],   None,             {},                     ValueError,
     re.escape("The volume cannot be computed in double precision: it exceeds the largest double, about 1.8e308")),
    ([[1, 1, -10], [-5, 1, -1]], None,            {},                     ValueError,
     re.escape("The volume comes out negative: points below the reference point leave no volume defined")),
    ([[1, 2]],                  None,             {"threads": 0},         ValueError,          r"threads must be at least 1, or None for all cores, not 0"),
    ([[1, 2]],                  None,             {"threads": 2.5},       TypeError,           r"threads must be a whole number or None, not 2\.5"),
    ([[1, 2]],                  None,             {"threads": -1},        ValueError,          r"threads must be at least 1, or None for all cores, not -1"),
    ([[1, 2]],                  None,             {"threads": 2**31},     ValueError,          r"threads must be at most 2147483647, not 2147483648"),
    ([[1, 2]],                  None,             {"threads": 2**64},     ValueError,          r"threads must be at most 2147483647, not 18446744073709551616"),
    ([[1, 2]],                  None,             {"threads": "2"},       TypeError,           r"threads must be a whole number or None, not '2'"),
    ([[1, 2]],                  None,             {"threads": True},      TypeError,           r"threads must be a whole number or None, not True"),
    ([[1, 2]],                  None,             {"fast": "yes"},        TypeError,           r"fast must be True or False, not 'yes'"),
    ([[1, 2]],                  None,             {"fast": None},         TypeError,           r"fast must be True or False, not None"),
]


@pytest.mark.parametrize("points, ref, kwargs, error, message", ERRORS)
def test_errors_with_their_messages(points, ref, kwargs, error, message):
    with pytest.raises(error) as raised:
        hypervolume.volume(points, ref, **kwargs)
    assert re.fullmatch(message, str(raised.value))


def test_more_points_than_the_entry_counts():
    # A view of one row repeated: 2^31 points in 16 bytes.
    front = numpy.lib.stride_tricks.as_strided(numpy.zeros(2), shape=(2**31, 2), strides=(0, 8))
    with pytest.raises(ValueError, match="^The front has more than 2147483647 points$"):
        hypervolume.volume(front)


def test_keyword_only_options():
    with pytest.raises(TypeError):
        hypervolume.volume([[1, 2]], None, False)  # type: ignore[misc]


def test_memory_error_when_the_workspace_does_not_fit():
    """Run apart, with the address space capped just above what the process
    holds, on a front whose workspace needs far more (about 0.8 GB)."""
    script = """
import resource, numpy, hypervolume
front = numpy.random.default_rng(7).random((100_000, 40))
size = int(open("/proc/self/statm").read().split()[0]) * resource.getpagesize()
resource.setrlimit(resource.RLIMIT_AS, (size + 200 * 2**20, resource.RLIM_INFINITY))
try:
    hypervolume.volume(front)
except MemoryError:
    print("MemoryError")
"""
    done = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, timeout=60)
    assert (done.stdout, done.returncode) == ("MemoryError\n", 0), done.stderr


@pytest.mark.parametrize("threads", [None, 1, 3])
def test_threads_argument_keeps_the_bits(threads, front_of):
    front = front_of(5, 40, seed=8)
    assert hypervolume.volume(front, threads=threads).hex() == hypervolume.volume(front, threads=1).hex()


def test_python_threads_at_once_give_the_single_thread_results(front_of):
    # Fronts of a few milliseconds each, of different sizes and widths, so
    # that calls overlap and each needs a workspace of its own size.
    fronts = [front_of(objectives, 20 + 10 * seed, seed) for seed in range(6) for objectives in (3, 4, 5, 6)]
    alone = [hypervolume.volume(front, threads=1).hex() for front in fronts]
    with concurrent.futures.ThreadPoolExecutor(max_workers=8) as pool:
        for threads in (1, None):
            together = list(pool.map(lambda front: hypervolume.volume(front, threads=threads).hex(), fronts * 2))
            assert together == alone * 2
