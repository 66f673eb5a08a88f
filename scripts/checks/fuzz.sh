#!/usr/bin/env bash
# Runs each libFuzzer target for a bounded time (FUZZ_SECONDS, default 30) from
# the seed corpus and fails on any finding: a sanitizer report, a broken
# invariant, a timeout or running out of memory. New inputs found on the way go
# to a scratch folder, so the checked-in corpus stays small; a finding is kept
# in build/fuzz/findings/ for replaying (run the target with the file as its
# only argument).
source "$(dirname "$0")/../lib.sh"
cd "$ROOT"

need_packages clang libclang-rt-14-dev cmake make

SECONDS_EACH=${FUZZ_SECONDS:-30}
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$JOBS" --target q512_fuzz_reader q512_fuzz_pipeline q512_fuzz_settings >/dev/null

FINDINGS=build/fuzz/findings
mkdir -p "$FINDINGS"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

status=0
for target in reader pipeline settings; do
  mkdir -p "$WORK/$target"
  log="$WORK/$target.log"
  if build/fuzz/bin/q512_fuzz_$target -max_total_time="$SECONDS_EACH" -timeout=10 -rss_limit_mb=2048 \
      -dict=fuzz/records.dict -artifact_prefix="$FINDINGS/$target-" -print_final_stats=1 \
      "$WORK/$target" "fuzz/corpus/$target" >"$log" 2>&1; then
    echo "fuzz $target: clean ($(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$') runs)"
  else
    echo "fuzz $target: FINDING" >&2
    grep -E 'ERROR|invariant broken|SUMMARY|Test unit written' "$log" >&2 || tail -20 "$log" >&2
    status=1
  fi
done
exit $status
