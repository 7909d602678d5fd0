#!/usr/bin/env bash
# Whole-process timings of hypervolume-mpi against hypervolume at equal
# cores: R ranks x T threads for R x T = the cores given (default 15), on
# the fronts given, each configuration once per round in a rotating order;
# prints the median of the rounds per front and configuration and the ratio
# to the one-process run on T = cores threads. Every run of a front must
# print the same result line.
#
# Usage: bench/mpi_threads.sh [-k ROUNDS] [-c CORES] [-b BUILD_DIR] [--fast] FILE...
# Runs as root need OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1.
set -euo pipefail
export LC_ALL=C
rounds=3
cores=15
build=build
engine=()
while [ $# -gt 0 ]; do
  case "$1" in
    -k) rounds=$2; shift 2 ;;
    -c) cores=$2; shift 2 ;;
    -b) build=$2; shift 2 ;;
    --fast) engine=(--fast); shift ;;
    *) break ;;
  esac
done
[ $# -gt 0 ] || { echo "Usage: $0 [-k ROUNDS] [-c CORES] [-b BUILD_DIR] [--fast] FILE..." >&2; exit 2; }

configs=("threads")
for r in $(seq 1 "$cores"); do
  [ $((cores % r)) -eq 0 ] && configs+=("$r")
done
# Ranks on one machine talk through shared memory; the launcher binds nothing,
# so that each rank's threads spread over the cores.
mpirun_=(mpirun -q --bind-to none --oversubscribe --mca pml ob1 --mca btl self,vader)

timings=$(mktemp)
trap 'rm -f "$timings"' EXIT
for file in "$@"; do
  expected=""
  for ((k = 0; k < rounds; ++k)); do
    n=${#configs[@]}
    for ((c = 0; c < n; ++c)); do
      config=${configs[$(((c + k) % n))]}
      start=$(date +%s.%N)
      if [ "$config" = threads ]; then
        out=$("$build/hypervolume" "${engine[@]}" --precise -j "$cores" "$file")
      else
        out=$("${mpirun_[@]}" -n "$config" "$build/hypervolume-mpi" "${engine[@]}" --precise \
          -j $((cores / config)) "$file")
      fi
      end=$(date +%s.%N)
      [ -z "$expected" ] && expected=$out
      [ "$out" = "$expected" ] || { echo "$file, $config: $out differs from $expected" >&2; exit 1; }
      echo "$file $config $(awk "BEGIN { print $end - $start }")" >> "$timings"
    done
  done
done
python3 - "$timings" "$cores" <<'PY'
import sys, statistics, collections
rows = collections.defaultdict(list)
for line in open(sys.argv[1]):
    f, c, t = line.split()
    rows[(f, c)].append(float(t))
cores = int(sys.argv[2])
files = sorted({f for f, _ in rows}, key=lambda f: list(rows).index((f, 'threads')))
configs = sorted({c for _, c in rows}, key=lambda c: -1 if c == 'threads' else int(c))
names = ["1 process x %d" % cores if c == 'threads' else "%s x %d" % (c, cores // int(c)) for c in configs]
print("| front | " + " | ".join(names) + " |")
print("|---" * (len(configs) + 1) + "|")
for f in files:
    base = statistics.median(rows[(f, 'threads')])
    cells = []
    for c in configs:
        m = statistics.median(rows[(f, c)])
        cells.append("%.2f s" % m if c == 'threads' else "%.2f s (%.2f)" % (m, m / base))
    print("| %s | %s |" % (f.split('/')[-1], " | ".join(cells)))
PY
