"""maximise as one bool per objective: the volume and the contributions of
the front with the minimised columns negated, to the last bit, for both
engines, against the command line's --minimise=LIST; and its refusals."""

import re
import warnings

import numpy
import pytest

import hypervolume

# objectives, points of each kind (see random_front)
RANDOM_FRONTS = [(2, 100), (3, 60), (4, 30), (5, 16), (6, 10), (7, 8), (8, 6)]


def negated(values, minimised):
    values = numpy.array(values, dtype=numpy.float64)
    values[..., minimised] = -values[..., minimised]
    return values


@pytest.mark.parametrize("objectives, count", RANDOM_FRONTS)
def test_mixed_orientation_is_the_front_with_those_columns_negated(objectives, count, front_of):
    rng = numpy.random.default_rng(objectives)
    minimised = rng.permutation(objectives) < (objectives + 1) // 2
    # As a minimising user writes it: the minimised columns negated, the
    # reference above them there and below the points elsewhere.
    maximised = front_of(objectives, count, seed=7)
    reference = numpy.full(objectives, -0.25)
    front = negated(maximised, minimised)
    given_reference = negated(reference, minimised)
    flags = [not m for m in minimised]
    for fast in (False, True):
        assert (
            hypervolume.volume(front, given_reference, maximise=flags, fast=fast).hex()
            == hypervolume.volume(maximised, reference, fast=fast).hex()
        )
    assert (
        hypervolume.contributions(front, given_reference, maximise=tuple(flags)).tobytes()
        == hypervolume.contributions(maximised, reference).tobytes()
    )
    # A NumPy array of flags, and all of them False, as maximise=False.
    assert hypervolume.volume(front, given_reference, maximise=numpy.array(flags)) == hypervolume.volume(
        maximised, reference
    )
    everything = [False] * objectives
    assert (
        hypervolume.volume(-maximised, -reference, maximise=everything).hex()
        == hypervolume.volume(-maximised, -reference, maximise=False).hex()
    )


@pytest.mark.parametrize("objectives, count", [(2, 50), (3, 20), (5, 10)])
def test_the_command_lines_minimise_list(objectives, count, front_of, write_front, command_line):
    front = front_of(objectives, count, seed=8)
    minimised = numpy.arange(objectives) % 2 == 1
    reference = numpy.where(minimised, 1.5, -0.25)
    listed = ",".join(str(j + 1) for j in numpy.flatnonzero(minimised))
    run = command_line(write_front(front), reference, options=["-p", f"--minimise={listed}"])
    assert run.returncode == 0, run.stderr
    volume = hypervolume.volume(front, reference, maximise=[not m for m in minimised])
    assert run.stdout.startswith("hv(1) = ")
    assert float(run.stdout.split(" = ")[1]).hex() == volume.hex()


def test_beyond_the_reference_with_an_objective_minimised():
    text = (
        "1 point lies beyond the reference point (above it in a minimised objective, below it in a maximised one); "
        "the volume assumes the reference point bounds every point"
    )
    with pytest.warns(RuntimeWarning) as caught:
        hypervolume.volume([[1, 5], [3, 3]], [0, 4], maximise=[True, False])
    assert [str(w.message) for w in caught] == [text]
    # Contributions have no meaning there, and are refused in the same word.
    with pytest.raises(ValueError, match="^Contributions are not defined for points beyond the reference point"):
        hypervolume.contributions([[1, 5], [3, 3]], [0, 4], maximise=[True, False])
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        hypervolume.volume([[1, 4], [3, 3]], [0, 4], maximise=[True, False])  # on the bound is within it


# maximise                  error        message (re.fullmatch)
REFUSALS = [
    ([True],                  ValueError,  r"maximise must hold one bool per objective, 2 here, not 1"),
    ([True, False, True],     ValueError,  r"maximise must hold one bool per objective, 2 here, not 3"),
    ([1, 0],                  TypeError,   r"maximise must be a bool or a sequence of bools, not one holding 1"),
    ("TF",                    TypeError,   r"maximise must be a bool or a sequence of bools, not str"),
    (None,                    TypeError,   r"maximise must be a bool or a sequence of bools, not NoneType"),
    (1,                       TypeError,   r"maximise must be a bool or a sequence of bools, not int"),
]


@pytest.mark.parametrize("maximise, error, message", REFUSALS)
def test_maximise_refusals(maximise, error, message):
    for function in (hypervolume.volume, hypervolume.contributions):
        with pytest.raises(error) as raised:
            function([[1, 2], [2, 1]], [0, 0], maximise=maximise)
        assert re.fullmatch(message, str(raised.value))
