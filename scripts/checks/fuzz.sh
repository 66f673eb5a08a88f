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

# run TARGET SECONDS MAX_LEN CORPUS...: one fuzzing run; false on a finding.
run() {
  local target=$1 seconds=$2 maxLen=$3 log="$WORK/$1.log"
  shift 3
  if build/fuzz/bin/q512_fuzz_$target -max_total_time="$seconds" -max_len="$maxLen" -timeout=10 -rss_limit_mb=2048 \
      -dict=fuzz/records.dict -artifact_prefix="$FINDINGS/$target-" -print_final_stats=1 "$@" >"$log" 2>&1; then
    echo "fuzz $target, inputs up to $maxLen bytes: clean ($(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$') runs)"
  else
    echo "fuzz $target, inputs up to $maxLen bytes: FINDING" >&2
    grep -E 'ERROR|invariant broken|SUMMARY|Test unit written' "$log" >&2 || tail -20 "$log" >&2
    return 1
  fi
}

# Most of each target's time goes to short inputs, which run fast and reach
# most of the code; the seeds longer than a read piece (64 KiB) then get a
# third of it on their own, with room to grow, so that records cut between
# two pieces are fuzzed too (short inputs would crowd them out).
status=0
for target in reader pipeline settings; do
  mkdir -p "$WORK/$target" "$WORK/$target-long" "$WORK/$target-long-seeds"
  find "fuzz/corpus/$target" -type f -size +64k -exec cp {} "$WORK/$target-long-seeds/" \;
  long=0
  if [ -n "$(ls -A "$WORK/$target-long-seeds")" ]; then long=$((SECONDS_EACH / 3)); fi
  run "$target" $((SECONDS_EACH - long)) 4096 "$WORK/$target" "fuzz/corpus/$target" || status=1
  if [ "$long" -gt 0 ]; then
    run "$target" "$long" 262144 -len_control=0 "$WORK/$target-long" "$WORK/$target-long-seeds" || status=1
  fi
done
exit $status
