#!/usr/bin/env bash
# Per-call time of the Python module against DEAP's compiled hypervolume
# (Debian's python3-deap, run as a black box), side by side on the same
# small front: 10 points in 2 objectives (the sphere's quarter, mutually
# non-dominated), reference point the origin.
#
# Each round times CALLS calls of each measure in one process on one core;
# ROUNDS rounds, the measures in turn within a round. Prints the median per
# call of each over the rounds and the ratio to DEAP's. DEAP minimises: it
# is given the negated front and reference point, prepared beforehand; the
# module is timed both on the front as it is and on the negated front with
# maximise=False. All must give the same volume (checked to 1e-15 relative).
#
# Usage: bench/deap_per_call.sh [-r ROUNDS] [-n CALLS] [-c CORE]
#   PYTHON   an interpreter with the Python module and python3-deap (default: python3)
set -euo pipefail
export LC_ALL=C

rounds=15
calls=20000
core=$(taskset -pc $$ | sed 's/.*: //; s/.*[,-]//')
python=${PYTHON:-python3}
while getopts "r:n:c:" option; do
  case $option in
    r) rounds=$OPTARG ;;
    n) calls=$OPTARG ;;
    c) core=$OPTARG ;;
    *) sed -n '/^# Usage:/,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 1 ;;
  esac
done

taskset -c "$core" "$python" - "$rounds" "$calls" <<'PYCODE'
import math, statistics, sys, time
import numpy
import hypervolume
from deap.tools._hypervolume import hv

rounds, calls = int(sys.argv[1]), int(sys.argv[2])
angles = (numpy.arange(10) + 0.5) / 10 * (math.pi / 2)
x = numpy.column_stack([numpy.cos(angles), numpy.sin(angles)])
origin = numpy.zeros(2)
negated, negated_origin = -x, -origin
measures = {
    "DEAP hv.hypervolume": lambda: hv.hypervolume(negated, negated_origin),
    "volume(x)": lambda: hypervolume.volume(x),
    "volume(x, ref)": lambda: hypervolume.volume(x, origin),
    "volume(-x, -ref, maximise=False)": lambda: hypervolume.volume(negated, negated_origin, maximise=False),
}
values = {name: f() for name, f in measures.items()}
peer = values["DEAP hv.hypervolume"]
for name, value in values.items():
    assert abs(value - peer) <= 1e-15 * peer, (name, value, peer)
times = {name: [] for name in measures}
for _ in range(rounds):
    for name, f in measures.items():
        start = time.perf_counter()
        for _ in range(calls):
            f()
        times[name].append((time.perf_counter() - start) / calls)
print(f"10 points in 2 objectives; median per call over {rounds} rounds of {calls} calls, one core")
deap = statistics.median(times["DEAP hv.hypervolume"])
print(f"{'call':34s} {'median':>9s} {'/ DEAP':>7s}")
for name, taken in times.items():
    median = statistics.median(taken)
    print(f"{name:34s} {median * 1e6:7.2f}us {median / deap:7.2f}")
PYCODE
