#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build at once, each for a fixed time from
# a fixed seed, starting from its committed corpus. New inputs go to a
# scratch directory, never into the committed corpus. Fails when any target
# reports a crash, a sanitizer finding, a leak, a timeout, memory beyond the
# limit or a broken promise; the input that did it is kept under the output
# directory and its libFuzzer log is printed.
#   run_fuzz.sh BUILD_DIR [SECONDS] [OUT_DIR]
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$1"
secs="${2:-60}"
out="${3:-$build/fuzz-out}"
# Every target the build made (some come only with entry points the header has).
targets=$(cd "$build/tests/fuzz" && for f in fcu_fuzz_*; do [ -x "$f" ] && echo "${f#fcu_fuzz_}"; done)
[ -n "$targets" ] || { echo "no fuzz targets under $build/tests/fuzz" >&2; exit 1; }

mkdir -p "$out"
declare -A pids
for t in $targets; do
  bin="$build/tests/fuzz/fcu_fuzz_$t"
  rm -rf "$out/$t.corpus"
  mkdir -p "$out/$t.corpus"
  seeds=()
  [ -d "$here/corpus/$t" ] && seeds=("$here/corpus/$t")
  "$bin" -seed=1 -max_total_time="$secs" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$out/$t-" "$out/$t.corpus" "${seeds[@]}" >"$out/$t.log" 2>&1 &
  pids[$t]=$!
done

failed=0
for t in $targets; do
  if wait "${pids[$t]}"; then
    status=ok
  else
    status=FAILED
    failed=1
  fi
  final="$(grep -E '^#[0-9]+[[:space:]]+DONE' "$out/$t.log" | tail -1)"
  runs="$(grep -E '^stat::number_of_executed_units' "$out/$t.log" | awk '{print $2}')"
  rate="$(grep -E '^stat::average_exec_per_sec' "$out/$t.log" | awk '{print $2}')"
  printf '%-10s %-6s runs %-10s exec/s %-8s %s\n' "$t" "$status" "${runs:-?}" "${rate:-?}" "$final"
  if [ "$status" = FAILED ]; then
    grep -E 'broken promise|ERROR|SUMMARY|runtime error|Test unit written' "$out/$t.log" >&2 || true
  fi
done
exit $failed
