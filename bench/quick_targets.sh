#!/usr/bin/env bash
# The fronts on which the fast engine's quick division was chosen, raced
# between two builds with compare_builds.sh (one core, taking turns, best
# of K): five to seven objectives on the shapes of frontgen and on ragged
# fronts of uniform samples (ndsample), two objectives against the default
# engine, and rows of three, four and eight objectives and more.
#
# Usage: bench/quick_targets.sh [-k K] [-c CORE] [-q] OLD_EXE NEW_EXE
#   -q   the target rows only (five to seven objectives and two)
# frontgen and ndsample are taken from build-bench/ beside bench/ (the
# bench preset builds them). The uniform fronts take about 30 s to make.
set -euo pipefail
export LC_ALL=C
script_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
tools=$script_dir/../build-bench/bench
runs=3
core=2
quick=0
usage() { sed -n '/^# Usage:/,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; }
while getopts k:c:qh option; do
  case $option in
    k) runs=$OPTARG ;;
    c) core=$OPTARG ;;
    q) quick=1 ;;
    *) usage >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
(($# == 2)) || { usage >&2; exit 2; }
for tool in frontgen ndsample; do
  [[ -x $tools/$tool ]] || { echo "quick_targets.sh: $tools/$tool is missing (cmake --preset bench)" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/hvquick.XXXXXX")
trap 'rm -rf "$work"' EXIT
files=()
front() {  # SHAPE OBJECTIVES POINTS
  local file=$work/$1-$2-$3.txt
  "$tools/frontgen" "$1" "$2" "$3" 1 >"$file"
  files+=("$file")
}
uniform() {  # OBJECTIVES SAMPLES
  local file=$work/uniform-$1-$2.txt
  "$tools/ndsample" "$1" "$2" 1 >"$file"
  files+=("$file")
}
front linear 5 10000
front spherical 5 10000
front spherical 5 3000
uniform 5 2000000
front spherical 6 1000
uniform 6 2000000
front concave 6 3000
front spherical 7 1000
front spherical 2 1000000
if ((!quick)); then
  front random 3 10000
  front random 4 10000
  front random 4 30000
  front random 8 300
  front spherical 8 1000
  front random 10 300
  front spherical 11 100
  front random 12 100
fi
"$script_dir/compare_builds.sh" -k "$runs" -c "$core" "$1" "$2" "${files[@]}"
