#!/usr/bin/env bash
# List passes over generated installations against the time the machine
# takes to read the same USERS.DAT (`cat USERS.DAT > /dev/null`, the file
# in the page cache), each measured in the same run.
#
#   bench/run_bench.sh [BUILD_DIR]       (default: build; a Release build)
#
# Environment: ZARN_BENCH_DIR (scratch folder, default /tmp/zarn-bench,
# needs about 400 MB), ZARN_BENCH_RUNS (runs per figure, default 9),
# ZARN_BENCH_USERS (default "1000 100000 1000000").
#
# For every N and EXCLUDE.DAT size it prints the medians of:
#   cat      one `cat USERS.DAT > /dev/null`
#   TOPCALL  one `zarn_top -TOPCALL` run (one list, two bulletins)
#   ALL      one `zarn_top -ALL` run (four lists from one scan, eight bulletins)
# the ratios TOPCALL/cat and ALL/cat, and the peak resident memory of one
# `zarn_top -ALL` run (/usr/bin/time -v).  The load average before and
# after tells how busy the machine was.
set -euo pipefail

build=$(cd "${1:-build}" && pwd)
work=${ZARN_BENCH_DIR:-/tmp/zarn-bench}
runs=${ZARN_BENCH_RUNS:-9}
sizes=${ZARN_BENCH_USERS:-"1000 100000 1000000"}
excludes="0 1000 10000"

for tool in "$build/zarn_top" "$build/make_bench_bbs"; do
  [[ -x $tool ]] || { echo "run_bench.sh: $tool is missing; build it first" >&2; exit 1; }
done
[[ -x /usr/bin/time ]] || { echo "run_bench.sh: /usr/bin/time is missing (Debian package time)" >&2; exit 1; }
if ! grep -qx 'CMAKE_BUILD_TYPE:STRING=Release' "$build/CMakeCache.txt" 2>/dev/null; then
  echo "run_bench.sh: note: $build is not a Release build" >&2
fi

# Microseconds taken by the command.  The program runs in a session of its
# own with no terminal, as from cron: its console goes to standard error.
elapsed_us() {
  local start=$EPOCHREALTIME
  "$@" </dev/null >/dev/null 2>&1
  local end=$EPOCHREALTIME
  echo $(( (${end/./} - ${start/./}) ))
}

median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }

ms() { awk -v us="$1" 'BEGIN {printf "%.2f", us / 1000}'; }

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%9s %8s %9s %11s %9s %8s %8s %8s\n' users exclude "cat ms" "TOPCALL ms" "ALL ms" \
  TOPCALL ALL "RSS KB"
for n in $sizes; do
  dir=$work/n$n
  rm -rf "$dir"
  "$build/make_bench_bbs" "$dir" "$n" 0
  users=$dir/QUORVA/DATA/USERS.DAT
  for e in $excludes; do
    "$build/make_bench_bbs" --exclude "$dir" "$n" "$e"
    (( e > 0 )) || rm -f "$dir/EXCLUDE.DAT"  # no EXCLUDE.DAT at all
    cd "$dir"
    cat "$users" >/dev/null                      # into the page cache
    setsid "$build/zarn_top" -ALL </dev/null >/dev/null 2>&1
    cat_t=() call_t=() all_t=()
    for ((r = 0; r < runs; r++)); do
      cat_t+=("$(elapsed_us setsid cat "$users")")
      call_t+=("$(elapsed_us setsid "$build/zarn_top" -TOPCALL)")
      all_t+=("$(elapsed_us setsid "$build/zarn_top" -ALL)")
    done
    cat_m=$(printf '%s\n' "${cat_t[@]}" | median)
    call_m=$(printf '%s\n' "${call_t[@]}" | median)
    all_m=$(printf '%s\n' "${all_t[@]}" | median)
    setsid /usr/bin/time -v -o "$work/time.txt" "$build/zarn_top" -ALL </dev/null >/dev/null 2>&1
    peak=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time.txt")
    printf '%9s %8s %9s %11s %9s %7sx %7sx %8s\n' "$n" "$e" "$(ms "$cat_m")" "$(ms "$call_m")" \
      "$(ms "$all_m")" "$(ratio "$call_m" "$cat_m")" "$(ratio "$all_m" "$cat_m")" "$peak"
    cd - >/dev/null
  done
  rm -rf "$dir"
done
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
