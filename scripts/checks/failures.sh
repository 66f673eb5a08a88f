#!/usr/bin/env bash
# What a run that goes wrong leaves behind. The program, joining a large
# generated selection, is killed (SIGKILL) at moments spread over its run, on
# POSIX and as the Windows build under Wine: each time the exchange file must
# be exactly the input as the host wrote it or exactly the whole answer, and
# the next run must leave no new file of a killed run beside it. Two runs at
# once must leave one whole answer, in a normal folder and in place (a
# read-only folder, as an unprivileged user). Then, under
# Wine: the whole-or-none writing's own tests (replace_test.exe and, for the
# answer streamed while it is produced, stream_test.exe), and a
# read-only exchange file, which must stay as it is with no message and exit
# status 0. KILL_ENTITIES (default 300000) and KILL_RUNS (default 16, half of
# them under Wine) size it; KILL_SEED replays the moments. DEV_BUILD and
# MINGW_BUILD name the build folders (default build/dev and build/mingw).
source "$(dirname "$0")/../lib.sh"
cd "$ROOT"

need_packages cmake make g++ libgtest-dev g++-mingw-w64-x86-64-posix wine64 xvfb python3

ENTITIES=${KILL_ENTITIES:-300000}
RUNS=${KILL_RUNS:-16}
SEED=${KILL_SEED:-$(( $(date +%s) % 32768 ))}
RANDOM=$SEED
echo "failures: $ENTITIES entities, $RUNS kills on POSIX and $((RUNS / 2)) under Wine, KILL_SEED=$SEED"

DEV_BUILD=${DEV_BUILD:-build/dev}
MINGW_BUILD=${MINGW_BUILD:-build/mingw}
build dev "$DEV_BUILD" q512 q512-generate
build mingw "$MINGW_BUILD" q512 replace_test stream_test
POSIX_EXE="$(cd "$DEV_BUILD" && pwd)/bin/q512"
GENERATE="$(cd "$DEV_BUILD" && pwd)/bin/q512-generate"
WIN_EXE="$(cd "$MINGW_BUILD" && pwd)/bin/q512.exe"
WIN_TEST="$(cd "$MINGW_BUILD" && pwd)/bin/replace_test.exe"
WIN_STREAM_TEST="$(cd "$MINGW_BUILD" && pwd)/bin/stream_test.exe"

source "$ROOT/scripts/wine.sh"
start_display 191 240
JA=ja_JP.UTF-8
start_prefix env LC_ALL=$JA
wineserver -p || true

INPUT="$WORK/input.txt"
"$GENERATE" --seed "$SEED" "$ENTITIES" "$INPUT" || die "cannot generate the selection"

# The folder of one run: the program and the host's exchange file.
fresh_folder() {
  local dir=$WORK/$1
  rm -rf "$dir"
  mkdir -p "$dir"
  cp "$2" "$dir/"
  cp "$INPUT" "$dir/JWC_TEMP.TXT"
  echo "$dir"
}
# run_posix DIR / run_win DIR: one whole run of mode "1".
run_posix() { (cd "$1" && LC_ALL=$JA ./q512 1 </dev/null >/dev/null 2>&1); }
run_win() { (cd "$1" && LC_ALL=$JA wine q512.exe 1 >/dev/null 2>&1); }
# started_posix DIR / started_win DIR: the same in the background, a child of
# this shell (so that wait reaps it); STARTED is the process to kill.
started_posix() {
  (cd "$1" && exec env LC_ALL=$JA ./q512 1 </dev/null >/dev/null 2>&1) &
  STARTED=$!
}
started_win() {
  (cd "$1" && exec env LC_ALL=$JA wine q512.exe 1 >/dev/null 2>&1) &
  STARTED=$!
}

# pause SECONDS: sleeps without starting a process (a write takes a few tens
# of milliseconds, about what starting sleep(1) costs).
exec 9<> <(:)
pause() { read -r -t "$1" -u 9 || true; }
# kill_after MS PID: kills the run PID after MS milliseconds and waits for it.
kill_after() {
  pause "$(printf '%d.%03d' $(($1 / 1000)) $(($1 % 1000)))"
  kill -KILL "$2" 2>/dev/null || true
  wait "$2" 2>/dev/null || true
}

# kill_loop SIDE PROGRAM COUNT: the whole answer and how long a run takes
# first, then COUNT runs killed: every other one at a moment spread from a
# tenth of a run to a little past its end, the others while the answer is
# being written, soon after its new file appears.
kill_loop() {
  local side=$1 program=$2 count=$3 dir start end took answer i pid delay inputs=0 answers=0
  # Timed on the second run: the first warms the caches (and Wine's prefix).
  for i in 1 2; do
    dir=$(fresh_folder "$side-whole" "$program")
    start=$(date +%s%N)
    "run_$side" "$dir" || die "$side: the uninterrupted run failed"
    end=$(date +%s%N)
  done
  took=$(( (end - start) / 1000000 ))
  answer="$WORK/$side-answer.txt"
  cp "$dir/JWC_TEMP.TXT" "$answer"
  cmp -s "$answer" "$INPUT" && die "$side: the run left the input unanswered"
  head -c 6 "$answer" | grep -q "hd" || die "$side: the answer does not begin with hd"
  for i in $(seq "$count"); do
    dir=$(fresh_folder "$side-kill" "$program")
    "started_$side" "$dir"
    pid=$STARTED
    if [ $((i % 2)) -eq 0 ]; then
      # While the answer is being written: soon after its new file appears.
      for _ in $(seq 3000); do
        compgen -G "$dir/JWC_TEMP.TXT.*.tmp" >/dev/null && break
        kill -0 "$pid" 2>/dev/null || break
        pause 0.001
      done
      delay=$((RANDOM % 30))
      moment="$delay ms into the writing"
    else
      delay=$((took / 10 + RANDOM % (took + took / 5)))
      moment="after $delay ms of $took ms"
    fi
    kill_after "$delay" "$pid"
    if cmp -s "$dir/JWC_TEMP.TXT" "$INPUT"; then
      inputs=$((inputs + 1))
    elif cmp -s "$dir/JWC_TEMP.TXT" "$answer"; then
      answers=$((answers + 1))
    else
      fail "$side: killed $moment, the exchange file is neither the input nor the answer" \
        "($(stat -c %s "$dir/JWC_TEMP.TXT") bytes)"
      continue
    fi
    # The next run answers the host's file, and removes the new file that
    # the killed one may have left.
    cp "$INPUT" "$dir/JWC_TEMP.TXT"
    "run_$side" "$dir" || fail "$side: the run after a kill failed"
    cmp -s "$dir/JWC_TEMP.TXT" "$answer" || fail "$side: the run after a kill did not answer in full"
    if ls "$dir"/*.tmp >/dev/null 2>&1; then fail "$side: left behind: $(ls "$dir"/*.tmp)"; fi
  done
  echo "$side: a run takes $took ms; $count kills left the input $inputs times and the whole answer $answers times"
}

kill_loop posix "$POSIX_EXE" "$RUNS"
kill_loop win "$WIN_EXE" $((RUNS / 2))

# Two runs at once in one folder: each replaces the file whole, so it ends as
# the whole answer of one of them. The later one may have read the earlier
# one's answer instead of the host's file: its answer to that is whole too.
dir=$(fresh_folder posix-twice "$POSIX_EXE")
cp "$WORK/posix-answer.txt" "$dir/JWC_TEMP.TXT"
run_posix "$dir" || fail "posix: the run on an answer failed"
cp "$dir/JWC_TEMP.TXT" "$WORK/posix-answer-of-answer.txt"
# two_runs_at_once WHAT DIR STARTER: four times, two runs started at once on
# the input by STARTER must end in one whole answer and leave no new file.
two_runs_at_once() {
  local what="two runs at once${1:+ $1}" dir=$2 starter=$3 first
  for _ in $(seq 4); do
    cp "$INPUT" "$dir/JWC_TEMP.TXT"
    "$starter" "$dir"
    first=$STARTED
    "$starter" "$dir"
    wait "$first" "$STARTED" || fail "posix: one of $what failed"
    cmp -s "$dir/JWC_TEMP.TXT" "$WORK/posix-answer.txt" || cmp -s "$dir/JWC_TEMP.TXT" "$WORK/posix-answer-of-answer.txt" ||
      fail "posix: $what left neither's whole answer"
    if ls "$dir"/*.tmp >/dev/null 2>&1; then fail "posix: $what left $(ls "$dir"/*.tmp)"; fi
  done
}
two_runs_at_once "" "$dir" started_posix
echo "posix: two runs at once, 4 times: a whole answer each time"

# A folder that takes no new file (read-only, for a user whom that stops): the
# answer is written into the exchange file itself, once it is whole. It is the
# same answer; two runs at once wait for each other and leave one whole answer;
# a kill leaves the input, the answer or, only while the whole answer is
# copied in, the answer's head over the input's tail.
chmod 711 "$WORK"
readonly_folder() {
  local dir
  dir=$(fresh_folder "$1" "$POSIX_EXE")
  : >"$dir/q512.dat"
  chown -R 65534:65534 "$dir"
  chmod 555 "$dir"
  echo "$dir"
}
AS_NOBODY=(setpriv --reuid=65534 --regid=65534 --clear-groups)
run_in_place() { (cd "$1" && env LC_ALL=$JA "${AS_NOBODY[@]}" ./q512 1 </dev/null >/dev/null 2>&1); }
started_in_place() {
  (cd "$1" && exec env LC_ALL=$JA "${AS_NOBODY[@]}" ./q512 1 </dev/null >/dev/null 2>&1) &
  STARTED=$!
}
# is_head_over_tail FILE: FILE is the answer up to some byte and the input from there.
is_head_over_tail() {
  python3 - "$1" "$WORK/posix-answer.txt" "$INPUT" <<'PY'
import sys
f, a, i = (open(p, "rb").read() for p in sys.argv[1:4])
k = next((n for n in range(min(len(f), len(a))) if f[n] != a[n]), min(len(f), len(a)))
sys.exit(0 if f[k:] == i[k:] and len(f) == max(len(i), k) else 1)
PY
}
dir=$(readonly_folder posix-readonly)
run_in_place "$dir" || fail "posix: the run in a read-only folder failed"
cmp -s "$dir/JWC_TEMP.TXT" "$WORK/posix-answer.txt" || fail "posix: the answer in place is not the answer"
two_runs_at_once "in place" "$dir" started_in_place
took=$(( $(date +%s%N) / 1000000 ))
run_in_place "$dir"
took=$(( $(date +%s%N) / 1000000 - took ))
inputs=0 answers=0 mixes=0
for i in $(seq "$((RUNS / 2))"); do
  cp "$INPUT" "$dir/JWC_TEMP.TXT"
  started_in_place "$dir"
  pid=$STARTED
  delay=$((took / 2 + RANDOM % (took * 3 / 2)))
  kill_after "$delay" "$pid"
  if cmp -s "$dir/JWC_TEMP.TXT" "$INPUT"; then
    inputs=$((inputs + 1))
  elif cmp -s "$dir/JWC_TEMP.TXT" "$WORK/posix-answer.txt"; then
    answers=$((answers + 1))
  elif is_head_over_tail "$dir/JWC_TEMP.TXT"; then
    mixes=$((mixes + 1))
  else
    fail "posix: killed in place after $delay ms, the exchange file is neither the input, the answer nor its head over the input"
  fi
done
echo "posix: in place a run takes $took ms; two runs at once 4 times left a whole answer; $((RUNS / 2)) kills" \
  "(from half a run to twice one) left the input $inputs times," \
  "the answer $answers times, its head over the input's tail $mixes times"

# The whole-or-none writing's tests in the Windows build.
(cd "$WORK" && wine "$WIN_TEST" --gtest_brief=1 >"$WORK/replace_test.log" 2>&1) ||
  fail "replace_test.exe under Wine: $(tail -20 "$WORK/replace_test.log")"
(cd "$WORK" && wine "$WIN_STREAM_TEST" --gtest_brief=1 >"$WORK/stream_test.log" 2>&1) ||
  fail "stream_test.exe under Wine: $(tail -20 "$WORK/stream_test.log")"

# A read-only exchange file: left as it is, silently, status 0.
dir=$(fresh_folder win-readonly "$WIN_EXE")
printf 'ch 0 0 1 0 "a\r\nch 5 0 1 0 "b\r\n' >"$dir/JWC_TEMP.TXT"
cp "$dir/JWC_TEMP.TXT" "$WORK/readonly-input.txt"
chmod 444 "$dir/JWC_TEMP.TXT"
run_win "$dir" || fail "q512.exe on a read-only exchange file exited with $?"
cmp -s "$dir/JWC_TEMP.TXT" "$WORK/readonly-input.txt" || fail "q512.exe changed a read-only exchange file"

[ "$FAILS" -eq 0 ] || die "failures: $FAILS checks failed (KILL_SEED=$SEED)"
echo "failures: every killed run left the input or the whole answer; all checks passed"
