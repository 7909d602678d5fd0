"""Ctrl-C during a long computation: KeyboardInterrupt within a fraction of
a second, every thread of it stopped, and the next call on the same thread
computes as usual, to the bit."""

import json
import subprocess
import sys

import pytest

# Run apart, so that a KeyboardInterrupt that went astray cannot end the
# test session. The signal comes from another thread, as a terminal's
# Ctrl-C comes from outside; the main thread is the one Python runs
# handlers on.
SCRIPT = """
import json, os, signal, sys, threading, time
import numpy, hypervolume

# A process started with Ctrl-C ignored (a script's background job) passes
# that on, and Python then installs no handler of its own: install it.
signal.signal(signal.SIGINT, signal.default_int_handler)
objectives, count, call, threads = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3], int(sys.argv[4])
rng = numpy.random.default_rng(5)
front = numpy.abs(rng.standard_normal((count, objectives)))
front /= numpy.linalg.norm(front, axis=1, keepdims=True)
small = front[:40, :6].copy()
if call == "select":
    function = lambda points, threads: hypervolume.select(points, 2, fast=False, threads=threads)
elif call == "fast contributions":
    function = lambda points, threads: hypervolume.contributions(points, fast=True, threads=threads)
else:
    function = getattr(hypervolume, call)
expected = function(small, threads=threads)
sent = []
def interrupt():
    sent.append(time.monotonic())
    os.kill(os.getpid(), signal.SIGINT)
timer = threading.Timer(0.5, interrupt)
timer.start()
start = time.monotonic()
try:
    function(front, threads=threads)
    outcome = "returned"
except KeyboardInterrupt:
    outcome = "KeyboardInterrupt"
ended = time.monotonic()
timer.cancel()  # a call that ends first is reported as such, not interrupted later
again = function(small, threads=threads)
same = numpy.asarray(again).tobytes() == numpy.asarray(expected).tobytes()
print(json.dumps({"outcome": outcome, "latency": ended - sent[0] if sent else None, "took": ended - start,
                  "same": same, "threads": threading.active_count()}))
"""

# call | objectives | points | threads
CASES = [
    ("volume",        12, 200, 1),
    ("volume",        12, 200, 3),
    ("contributions", 12, 110, 2),
    # Regression: select ran with no cancel flag, and ended seconds later.
    ("select",        12, 110, 1),
    # Regression: the fast sweeps looked at no flag, and ended seconds later.
    # Each front takes a second or more, so the call is still running when
    # the signal comes at half a second.
    ("fast contributions", 2, 6000000, 1),
    ("fast contributions", 3, 1000000, 1),
    ("fast contributions", 4, 60000, 1),
]


@pytest.mark.parametrize("call, objectives, count, threads", CASES)
def test_ctrl_c_stops_a_long_call_and_the_next_call_is_right(call, objectives, count, threads):
    done = subprocess.run(
        [sys.executable, "-c", SCRIPT, str(objectives), str(count), call, str(threads)],
        capture_output=True, text=True, timeout=120,
    )
    assert done.returncode == 0, done.stderr
    result = json.loads(done.stdout)
    assert result["outcome"] == "KeyboardInterrupt", result
    # Well within a fraction of a second: the waiting thread looks every
    # 20 ms, and the engines stop at their next top-level point.
    assert result["latency"] < 0.5, result
    assert result["same"], result
    # The computation's thread and its helpers are gone.
    assert result["threads"] == 1, result
