#!/usr/bin/env bash
# Whole-process timings of two builds' fast engines side by side, one core,
# taking turns: each file is run K times by each command in turn (old, new,
# default, old, new, default, ...), so that a change in the machine's load
# falls on all; the table gives each command's best time and new/old.
#
# Usage: bench/compare_builds.sh [-k K] [-c CORE] OLD_EXE NEW_EXE FILE...
#   -k K      runs per file and command (default 3)
#   -c CORE   the core to run every process on (default 2)
# Columns: old --fast, new --fast, new without --fast (the default engine),
# new/old, new/default; all on one thread, without a progress line.
set -euo pipefail
export LC_ALL=C
script_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=bench/timing.sh
source "$script_dir/timing.sh"

runs=3
core=2
usage() { sed -n '/^# Usage:/,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; }
while getopts k:c:h option; do
  case $option in
    k) runs=$OPTARG ;;
    c) core=$OPTARG ;;
    *) usage >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
(($# >= 3)) || { usage >&2; exit 2; }
old=$1 new=$2
shift 2

best() { sort -g | head -1; }
printf '%-28s %9s %9s %9s %8s %8s\n' front "old ms" "new ms" "dflt ms" new/old new/dflt
for file in "$@"; do
  declare -A times=()
  for ((r = 0; r < runs; r++)); do
    for tool in old new default; do
      case $tool in
        old) cmd=("$old" --fast) ;;
        new) cmd=("$new" --fast) ;;
        default) cmd=("$new") ;;
      esac
      now_us start
      taskset -c "$core" "${cmd[@]}" -j 1 --no-progress "$file" >/dev/null 2>&1 || { echo "failed: ${cmd[*]} $file" >&2; exit 1; }
      now_us end
      times[$tool]+="$((end - start)) "
    done
  done
  o=$(printf '%s\n' ${times[old]} | best) n=$(printf '%s\n' ${times[new]} | best) s=$(printf '%s\n' ${times[default]} | best)
  awk -v f="$(basename "$file")" -v o="$o" -v n="$n" -v s="$s" \
    'BEGIN { printf "%-28s %9.1f %9.1f %9.1f %8.3f %8.3f\n", f, o / 1000, n / 1000, s / 1000, n / o, n / s }'
  unset times
done
