#!/usr/bin/env bash
# The matrix of the fast engine against the default engine over every shape
# of frontgen, five to twelve objectives, at sizes where the default engine
# takes about 0.1 to 10 s on one core; with a second build's fast engine
# beside it (compare_builds.sh runs the rows: one core, taking turns, best
# of K).
#
# Usage: bench/shape_matrix.sh [-k K] [-c CORE] [-s SHAPES] OLD_EXE NEW_EXE
#   -s SHAPES  the shapes, separated by commas (default: every shape)
# Give the same executable twice for the matrix of one build alone.
# frontgen is taken from build-bench/ beside bench/ (the bench preset).
set -euo pipefail
export LC_ALL=C
script_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
frontgen=$script_dir/../build-bench/bench/frontgen
runs=3
core=2
shapes=random,linear,spherical,concave,convex,sagging,plane,curve,patches,mixed,ridge,sheet
usage() { sed -n '/^# Usage:/,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; }
while getopts k:c:s:h option; do
  case $option in
    k) runs=$OPTARG ;;
    c) core=$OPTARG ;;
    s) shapes=$OPTARG ;;
    *) usage >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
(($# == 2)) || { usage >&2; exit 2; }
[[ -x $frontgen ]] || { echo "shape_matrix.sh: $frontgen is missing (cmake --preset bench)" >&2; exit 1; }

# Points per objective count: the default engine's 0.1 to 10 s on the
# shapes that bulge (the curve is far cheaper for it, at the same sizes).
declare -A sizes=([5]=3000 [6]=1000 [7]=500 [8]=300 [9]=200 [10]=100 [11]=100 [12]=60)

work=$(mktemp -d "${TMPDIR:-/tmp}/hvmatrix.XXXXXX")
trap 'rm -rf "$work"' EXIT
files=()
IFS=, read -r -a shape_list <<<"$shapes"
for shape in "${shape_list[@]}"; do
  for d in 5 6 7 8 9 10 11 12; do
    file=$work/$shape-$d-${sizes[$d]}.txt
    "$frontgen" "$shape" "$d" "${sizes[$d]}" 1 >"$file"
    files+=("$file")
  done
done
"$script_dir/compare_builds.sh" -k "$runs" -c "$core" "$1" "$2" "${files[@]}"
