"""The options of volume and contributions, drawn at random from values a
caller may pass by mistake or on purpose: each call gives the result of the
same options written plainly, or the documented TypeError or ValueError in
the module's words, never a message of the binding underneath."""

import random
import re

import numpy
import pytest

import hypervolume

INT_MAX = 2**31 - 1
# Values and what they stand for: an int for threads, a bool for the flags,
# or the exception and message (re.fullmatch, {name} for the option).
WHOLE = "threads must be a whole number or None, not .*"
FLAG = "{name} must be True or False, not .*"
THREADS = [
    (None, 0), (1, 1), (3, 3), (numpy.int64(2), 2), (numpy.uint8(4), 4), (INT_MAX, INT_MAX),
    (0, (ValueError, "threads must be at least 1, or None for all cores, not 0")),
    (-1, (ValueError, "threads must be at least 1, or None for all cores, not -1")),
    (-(2**70), (ValueError, "threads must be at least 1, or None for all cores, not -1180591620717411303424")),
    (INT_MAX + 1, (ValueError, "threads must be at most 2147483647, not 2147483648")),
    (2**64, (ValueError, "threads must be at most 2147483647, not 18446744073709551616")),
    (1.5, (TypeError, WHOLE)), (2.0, (TypeError, WHOLE)), ("2", (TypeError, WHOLE)), (True, (TypeError, WHOLE)),
    (numpy.float64(2), (TypeError, WHOLE)), ([2], (TypeError, WHOLE)), (b"2", (TypeError, WHOLE)),
]
FLAGS = [
    (True, True), (False, False), (numpy.bool_(True), True), (numpy.bool_(False), False),
    (None, (TypeError, FLAG)), (0, (TypeError, FLAG)), (1, (TypeError, FLAG)), ("yes", (TypeError, FLAG)),
    ("", (TypeError, FLAG)), (1.0, (TypeError, FLAG)), (object(), (TypeError, FLAG)),
]
# maximise also takes one bool per objective (three here); its refusals
# name the type.
SEQUENCE = "maximise must be a bool or a sequence of bools, not .*"
MAXIMISE = [
    (True, True), (False, False), (numpy.bool_(False), False), ([True, True, True], True), ((False,) * 3, False),
    (None, (TypeError, SEQUENCE)), (0, (TypeError, SEQUENCE)), ("yes", (TypeError, SEQUENCE)),
    (1.0, (TypeError, SEQUENCE)), ([True, None, True], (TypeError, SEQUENCE)),
    ([True, False], (ValueError, "maximise must hold one bool per objective, 3 here, not 2")),
]
FRONT = numpy.array([[1.0, 3.0, 2.0], [3.0, 1.0, 2.0], [2.0, 2.0, 1.0]])


def plain(function, maximise, fast):
    """The result of the options written plainly (threads never changes a bit)."""
    front = FRONT if maximise else -FRONT
    return numpy.asarray(function(front, numpy.zeros(3), maximise=maximise, fast=fast, threads=1)).tobytes()


@pytest.mark.parametrize("function", [hypervolume.volume, hypervolume.contributions], ids=["volume", "contributions"])
def test_random_options_give_the_plain_result_or_the_documented_error(function):
    rng = random.Random(17)
    for _ in range(400):
        threads, want_threads = rng.choice(THREADS)
        maximise, want_maximise = rng.choice(MAXIMISE)
        fast, want_fast = rng.choice(FLAGS)
        # The first bad option in the order the signature names them after
        # the data (maximise, fast, threads) is the one reported.
        named = [("maximise", want_maximise), ("fast", want_fast), ("threads", want_threads)]
        bad = [(name, want) for name, want in named if isinstance(want, tuple)]
        given = {"maximise": maximise, "fast": fast, "threads": threads}
        front = FRONT if want_maximise is not False else -FRONT
        if not bad:
            result = function(front, numpy.zeros(3), **given)
            assert numpy.asarray(result).tobytes() == plain(function, want_maximise, want_fast), given
            continue
        name, (error, message) = bad[0]
        with pytest.raises((TypeError, ValueError)) as raised:
            function(front, numpy.zeros(3), **given)
        assert raised.type is error, (given, raised.value)
        assert re.fullmatch(message.format(name=name), str(raised.value)), (given, raised.value)
