#!/usr/bin/env bash
# Runs every fuzz target listed in <build>/fuzz/soak.list (name, seed folder,
# input size limit; "-" for none) to RUNS executions, JOBS targets at a time.
# Each target grows its own corpus in <build>/soak/<target>/ (seeded from
# fuzz/corpus/, which stays untouched); its output is in
# <build>/soak/<target>.log. Exits non-zero when a target found a fault (the
# crashing input is left in <build>/soak/).
set -uo pipefail
build=${1:?build folder}
runs=${2:-10000000}
jobs=${3:-$(nproc)}
list="$build/fuzz/soak.list"
[ -f "$list" ] || { echo "no $list: build the fuzz targets first" >&2; exit 2; }
out="$build/soak"
mkdir -p "$out"

run_one() {
  local name=$1 seeds=$2 max_len=${3:--}
  local work="$out/$name"
  mkdir -p "$work"
  local args=("-runs=$runs" "-print_final_stats=1" "-artifact_prefix=$out/$name-")
  [ "$max_len" != "-" ] && args+=("-max_len=$max_len")
  args+=("$work")
  [ "$seeds" != "-" ] && args+=("$seeds")
  if "$build/fuzz/$name" "${args[@]}" > "$out/$name.log" 2>&1; then
    echo "ok    $name ($(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$out/$name.log" | grep -o '[0-9]*$') runs)"
  else
    echo "FAIL  $name (see $out/$name.log)"
    return 1
  fi
}
export -f run_one
export build runs out

status=0
xargs -P "$jobs" -L 1 bash -c 'run_one "$0" "$1" "$2"' < "$list" || status=1
exit $status
