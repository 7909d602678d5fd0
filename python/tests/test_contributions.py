"""hypervolume.contributions: exact on integer fronts, the same bits
however the front is given, the errors and the warning, and threads."""

import concurrent.futures
import re

import numpy
import pytest

import hypervolume

# objectives, points of each kind (see random_front)
RANDOM_FRONTS = [(2, 60), (3, 30), (4, 16), (5, 10), (6, 8)]


def integer_front(objectives, count, seed):
    """Small integers with repeats, dominated points and values on the
    reference (0): every sum and product is exact."""
    rng = numpy.random.default_rng(seed)
    front = rng.integers(0, 4, size=(count, objectives)).astype(numpy.float64)
    front[rng.integers(0, count, size=count // 4)] = front[0]
    return front


@pytest.mark.parametrize("objectives", range(2, 8))
@pytest.mark.parametrize("seed", [1, 2, 3])
def test_exactly_what_removing_the_point_takes_on_integer_fronts(objectives, seed):
    """On small integers both sides are exact: each contribution is the
    volume lost without its point, computed here the slow way."""
    front = integer_front(objectives, 10, seed)
    whole = hypervolume.volume(front)
    expected = [whole - hypervolume.volume(numpy.delete(front, i, axis=0)) for i in range(len(front))]
    assert hypervolume.contributions(front).tolist() == expected


@pytest.mark.parametrize("objectives, count", RANDOM_FRONTS)
def test_minimising_is_the_negated_front(objectives, count, front_of):
    front = front_of(objectives, count, seed=3)
    reference = numpy.full(objectives, -0.5)
    minimised = hypervolume.contributions(-front, -reference, maximise=False)
    assert minimised.tobytes() == hypervolume.contributions(front, reference).tobytes()


@pytest.mark.parametrize("objectives, count", RANDOM_FRONTS)
def test_reordering_the_points_reorders_the_bits(objectives, count, front_of):
    front = front_of(objectives, count, seed=4)
    order = numpy.random.default_rng(5).permutation(len(front))
    assert hypervolume.contributions(front[order]).tobytes() == hypervolume.contributions(front)[order].tobytes()


FRONT = numpy.random.default_rng(6).random((12, 4))
# name              front as the caller passes it       the C-contiguous float64 copy
INPUTS = [
    ("list",          FRONT.tolist(),                     FRONT),
    ("Fortran order", numpy.asfortranarray(FRONT),        FRONT),
    ("float32",       FRONT.astype(numpy.float32),        FRONT.astype(numpy.float32).astype(numpy.float64)),
    ("one point",     FRONT[3],                           FRONT[3:4].copy()),
]


@pytest.mark.parametrize("name, given, copy", INPUTS, ids=[i[0] for i in INPUTS])
def test_input_forms_give_the_contributions_of_the_float64_copy(name, given, copy):
    result = hypervolume.contributions(given)
    assert result.dtype == numpy.float64 and result.shape == (copy.shape[0],)
    assert result.tobytes() == hypervolume.contributions(copy).tobytes()


def test_empty_front_gives_an_empty_array():
    assert hypervolume.contributions(numpy.empty((0, 3))).shape == (0,)
    assert hypervolume.contributions([], [1, 2]).shape == (0,)


BELOW = re.escape(
    "Contributions are not defined for points below the reference point: give a reference point at or below every "
    "point"
)


def test_points_below_the_reference_are_refused_as_the_command_line_refuses_them(write_front, command_line):
    """The volume with its warning, and the contributions refused in the
    command line's words: by absolute differences they came out above the
    volume (here 141 in all beside a volume of 126)."""
    front = numpy.array([[-5, 3, -3], [-6, 5, -3], [0, -2, -4], [6, 0, -4], [6, 6, -5]], dtype=float)
    with pytest.warns(RuntimeWarning):
        assert hypervolume.volume(front) == 126.0
    with pytest.raises(ValueError) as refused:
        hypervolume.contributions(front)
    assert re.fullmatch(BELOW, str(refused.value))
    run = command_line(write_front(front), options=["-c"])
    assert (run.returncode, run.stdout) == (1, "")
    assert run.stderr.splitlines()[-1] == str(refused.value)


BEYOND = re.escape(
    "Contributions are not defined for points beyond the reference point: give a reference point that bounds every "
    "point"
)


@pytest.mark.parametrize("maximise", [False, [False, False], [True, False]])
def test_minimised_points_beyond_the_reference_are_refused_in_that_word(maximise):
    with pytest.raises(ValueError) as refused:
        hypervolume.contributions([[1, 5], [5, 1], [3, 3]], [4, 4], maximise=maximise)
    assert re.fullmatch(BEYOND, str(refused.value))


NAN = float("nan")
# points                 ref          kwargs             error                message (re.fullmatch)
ERRORS = [
    ([[1, 2], [NAN, 1]],   None,        {},                ValueError,          r"Point 2, value 1 is NaN"),
    ([[1, 2], [2, 1]],     [0, NAN],    {},                ValueError,          r"Reference value 2 is NaN"),
    ([[1, 2], [2, 1]],     [0, 0, 0],   {},                ValueError,          r"Your reference point should have 2 values"),
    (numpy.ones((2, 2, 2)), None,       {},                ValueError,          r"points must be a 2-D array, .* not 3-D"),
    # As volume() refuses it, the volume being measured first.
    ([[numpy.inf, 0]],     None,        {},                ValueError,
     re.escape("The volume is not a number: infinities give 0 * inf or inf - inf")),
    ([[1, 1, -10], [-5, 1, -1]], None,  {},                ValueError,
     re.escape("The volume comes out negative: points below the reference point leave no volume defined")),
    ([[1e200, 1e200, 1e200]], None,     {},                ValueError,
     re.escape("The volume cannot be computed in double precision: it exceeds the largest double, about 1.8e308")),
    ([[1, 2], [2, 1]],     [-numpy.inf, 0], {},            ValueError,
     re.escape("A contribution is not a number: infinities give 0 * inf or inf - inf")),
    ([[1, 2], [2, 1]],     [1.5, 0],    {},                ValueError,          BELOW),
    ([[1, 2]],             None,        {"threads": 0},    ValueError,          r"threads must be at least 1, or None for all cores, not 0"),
    ([[1, 2]],             None,        {"threads": 2**31}, ValueError,         r"threads must be at most 2147483647, not 2147483648"),
    ([[1, 2]],             None,        {"threads": 1.5},  TypeError,           r"threads must be a whole number or None, not 1\.5"),
    ([[1, 2]],             None,        {"maximise": None}, TypeError,          r"maximise must be a bool or a sequence of bools, not NoneType"),
    ([[1, 2]],             None,        {"fast": "yes"},   TypeError,           r"fast must be True or False, not 'yes'"),
]


@pytest.mark.parametrize("points, ref, kwargs, error, message", ERRORS)
def test_errors_with_their_messages(points, ref, kwargs, error, message):
    with pytest.raises(error) as raised:
        hypervolume.contributions(points, ref, **kwargs)
    assert re.fullmatch(message, str(raised.value))


def test_keyword_only_options():
    with pytest.raises(TypeError):
        hypervolume.contributions([[1, 2]], None, False)  # type: ignore[misc]


@pytest.mark.parametrize("threads", [None, 1, 3])
def test_threads_argument_keeps_the_bits(threads, front_of):
    front = front_of(5, 20, seed=8)
    expected = hypervolume.contributions(front, threads=1).tobytes()
    assert hypervolume.contributions(front, threads=threads).tobytes() == expected


def test_python_threads_at_once_give_the_single_thread_results(front_of):
    fronts = [front_of(objectives, 8 + 4 * seed, seed) for seed in range(4) for objectives in (3, 4, 5)]
    alone = [hypervolume.contributions(front, threads=1).tobytes() for front in fronts]
    with concurrent.futures.ThreadPoolExecutor(max_workers=8) as pool:
        for threads in (1, None):
            together = list(pool.map(lambda f: hypervolume.contributions(f, threads=threads).tobytes(), fronts * 2))
            assert together == alone * 2
