#!/bin/sh
# The benchmark: builds the release preset, generates exchange files, times the
# whole q512 process in mode "1" on each (median of several runs, the file put
# back before every run, the cases compared run in turn), counts the
# instructions of the 1 000- and 1 000 000-entity runs with callgrind (exact
# on a shared machine, where times vary by a tenth), and checks the targets:
#   - 1 000 000 entities: at least 150 MB/s end to end, at most 1.5 G
#     instructions;
#   - 1 000 entities: CPU time (user + system) at most 2 times the trivial
#     static C program's, at most 1.9 M instructions (the wall times are
#     printed beside);
#   - 1 000 000 entities take at most 10.5 times 100 000;
#   - 100 000 texts take at most 1.8 times 100 000 lines;
#   - the peak memory of every run is at most 5 times its file (files of
#     1 MB and more: below that the program's own image dominates), the
#     CP932 100 000-texts file included, the one-character texts below
#     excepted, which have a target of their own;
#   - 1 000 000 entities take at most 1.3 times the streamed floor
#     (bench/floor.cpp: the same job without a store, and the same durable
#     replace: a new file flushed to the disk and renamed over the old),
#     timed in the same rounds, a run of each in turn, in wall and in CPU
#     time each;
#   - q512-inspect --emit allp takes at most 1.3 times --emit all on the
#     same 100 000 entities;
#   - peak memory / file: at most 4.5 for 200 000 one-character texts, 3.2
#     and 3.5 for the 100 000 texts in UTF-8 and in CP932, 1.8 for 1 000 000
#     entities.
# Prints a table and the targets; fails when a target does not hold. The
# 1 000 000 entities with a quarter of their real fields in other spellings
# than the canonical one ("12.", "+3", "1E5", ...) are timed for the table.
# The Google Benchmark micro-benchmarks run with --micro.
#
#   bench/run.sh [--micro]
#
# BENCH_BUILD    the build directory (release preset), default build/release;
#                a relative path is taken from the source root
# BENCH_PROGRAM  the q512 to measure, default $BENCH_BUILD/bin/q512 (another
#                build's program, measured on the same files)
# BENCH_CALLGRIND=no  leaves the instruction counts out (they are left out
#                when valgrind is not installed)
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BENCH_BUILD:-build/release}
case $build in /*) ;; *) build=$root/$build ;; esac
program=${BENCH_PROGRAM:-$build/bin/q512}
micro=no
[ "${1:-}" = "--micro" ] && micro=yes
callgrind=${BENCH_CALLGRIND:-yes}
command -v valgrind >/dev/null 2>&1 || callgrind=no

cmake --preset release -S "$root" -B "$build" >/dev/null
targets="q512 q512-generate q512-floor q512_inspect"
[ $micro = yes ] && targets="$targets q512-micro"
cmake --build "$build" --target $targets -j "$(nproc)" >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/q512-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
cc -O2 -o "$work/timeit" "$root/bench/timeit.c"
cc -O2 -static -o "$work/trivial" "$root/bench/trivial.c"

# One folder per case: the program beside its exchange file, as the host has it.
prepare() { # name count generator-options...
  name=$1 count=$2
  shift 2
  mkdir -p "$work/$name"
  cp "$program" "$work/$name/q512"
  # The host's ANSI code page for --ansi; the Unicode forms do not depend on it.
  LC_ALL=ja_JP.UTF-8 "$build/bin/q512-generate" --seed 1 "$@" "$count" "$work/$name/input.txt"
}
prepare e1k 1000 --mix all
prepare e100k 100000 --mix all
prepare e1m 1000000 --mix all
prepare n1m 1000000 --mix all --noncanonical 25
prepare t100k 100000 --mix texts
prepare l100k 100000 --mix lines
prepare a100k 100000 --mix texts --ansi
# 200 000 texts of one character each, after the header of a generated file:
# the selection where the store's share of a text weighs the most.
prepare c200k 0 --mix texts
LC_ALL=C awk 'function coord(t, s) {
    s = sprintf("%.3f", t / 1000); sub(/0+$/, "", s); sub(/\.$/, "", s); return s == "-0" ? "0" : s }
  BEGIN { n = split("柱 A 梁 1 窓 B 扉 2", c, " ")
    for (i = 0; i < 200000; i++)
      printf "ch %s %s 2.5 0 \"%s\r\n", coord(i * 7919 % 4200000 - 200000), coord(i * 104729 % 4200000 - 200000), c[i % n + 1] }' \
  >>"$work/c200k/input.txt"
# The floor answers the same files in folders of its own.
for name in e100k e1m; do
  mkdir -p "$work/floor-$name"
  cp "$work/$name/input.txt" "$work/floor-$name/input.txt"
done
# q512-inspect writes to its standard output, which timeit's lines share.
printf '#!/bin/sh\nexec "$@" >/dev/null\n' >"$work/quiet"
chmod +x "$work/quiet"

# The arguments of timeit for a case: q512 1 in a case's folder, the floor on
# the file of floor-<name>, or q512-inspect --emit all|allp on 100 000
# entities (the file read, not replaced).
case_of() {
  case $1 in
    floor-*) echo "$work/$1/input.txt $work/$1/JWC_TEMP.TXT $build/bin/q512-floor $work/$1/JWC_TEMP.TXT" ;;
    emit-*) echo "- - $work/quiet $build/bin/q512-inspect --emit ${1#emit-} $work/e100k/input.txt" ;;
    *) echo "$work/$1/input.txt $work/$1/JWC_TEMP.TXT $work/$1/q512 1" ;;
  esac
}
input_of() {
  case $1 in
    emit-*) echo "$work/e100k/input.txt" ;;
    *) echo "$work/$1/input.txt" ;;
  esac
}

line() { echo "$1" | sed -n "$2p"; }

# measure runs name...: times the cases in turn and prints a line per case,
# "seconds peak-KiB cpu-seconds bytes"; the script ends when a run fails.
measure() {
  runs=$1
  shift
  args=
  for name; do args="$args${args:+ + }$(case_of "$name")"; done
  # shellcheck disable=SC2086 # the paths hold no blanks (mktemp's pattern)
  times=$("$work/timeit" "$runs" $args) || exit 1
  k=1
  for name; do
    echo "$(line "$times" $k) $(wc -c <"$(input_of "$name")")"
    k=$((k + 1))
  done
}

# shellcheck disable=SC2046 # as in measure
both=$("$work/timeit" 301 - - "$work/trivial" + $(case_of e1k))
trivial=$(line "$both" 1)
e1k="$(line "$both" 2) $(wc -c <"$work/e1k/input.txt")"
# Each size of q512 beside the floor on the same file, so that the two run in
# turn: q512, floor, ..., then backwards in the next round.
large=$(measure 7 e100k floor-e100k e1m floor-e1m n1m)
e100k=$(line "$large" 1)
f100k=$(line "$large" 2)
e1m=$(line "$large" 3)
f1m=$(line "$large" 4)
n1m=$(line "$large" 5)
mixes=$(measure 11 t100k l100k)
t100k=$(line "$mixes" 1)
l100k=$(line "$mixes" 2)
# The ANSI code page of the host; timed alone, since it needs its setting.
a100k=$(
  export LC_ALL=ja_JP.UTF-8
  measure 5 a100k
)
c200k=$(measure 5 c200k)
# --emit allp takes seconds here: three runs of each.
emits=$(measure 3 emit-all emit-allp)
emitAll=$(line "$emits" 1)
emitAllp=$(line "$emits" 2)

# The floor is a yardstick only while it does the number work q512 does: its
# lines of numbers alone (lines, points, circles, arcs, marks, solids) are
# the ones q512 answers, byte for byte, on the canonical file.
numbers() { LC_ALL=C grep -a -E '^((pt|ci|sc|sl) )?[-0-9. ]+'"$(printf '\r')"'?$' "$1" || true; }
numbers "$work/floor-e1m/JWC_TEMP.TXT" >"$work/floor-numbers"
if numbers "$work/e1m/JWC_TEMP.TXT" | cmp -s - "$work/floor-numbers"; then floorSame=yes; else floorSame=no; fi

# instructions name: callgrind's count of one q512 1 run in the case's folder
instructions() {
  dir=$work/$1
  cp "$dir/input.txt" "$dir/JWC_TEMP.TXT"
  (cd "$dir" && valgrind --tool=callgrind --callgrind-out-file="$dir/cg.out" ./q512 1 >/dev/null 2>&1) || {
    echo "callgrind failed on $1" >&2
    exit 1
  }
  sed -n 's/^\(summary\|totals\): *//p' "$dir/cg.out" | head -n 1
}
if [ "$callgrind" = yes ]; then
  i1k=$(instructions e1k)
  i1m=$(instructions e1m)
  dir=$work/floor-e1m
  cp "$dir/input.txt" "$dir/JWC_TEMP.TXT"
  valgrind --tool=callgrind --callgrind-out-file="$dir/cg.out" "$build/bin/q512-floor" "$dir/JWC_TEMP.TXT" \
    >/dev/null 2>&1 || {
    echo "callgrind failed on the floor" >&2
    exit 1
  }
  f1mInstructions=$(sed -n 's/^\(summary\|totals\): *//p' "$dir/cg.out" | head -n 1)
fi

cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
# The machine's processors, and those this run may use (taskset pins it).
pinned=
[ "$(nproc)" -lt "$(nproc --all)" ] && pinned=" (this run on $(nproc) of them: $(taskset -pc $$ 2>/dev/null | sed 's/.*: //'))"
echo "machine: $(nproc --all) x ${cpu:-unknown CPU}$pinned"
echo "program: $program"
printf '%-26s %10s %10s %8s %9s %10s\n' case "median ms" "CPU ms" MB/s "peak MiB" "peak/file"
failed=0
# plain label "seconds peak cpu bytes": a line of the table, nothing judged
plain() {
  set -- "$1" $2
  awk -v l="$1" -v s="$2" -v p="$3" -v c="$4" -v b="$5" 'BEGIN {
    printf "%-26s %10.2f %10.2f %8.1f %9.1f %10.2f\n", l, s * 1000, c * 1000, b / s / 1e6, p / 1024, p * 1024 / b }'
}
row() { # label "seconds peak cpu bytes": a run of q512, its peak memory judged
  plain "$1" "$2"
  set -- "$1" $2
  # A file smaller than the program's own image (about 2 MiB resident) is not
  # judged: the ratio would measure the program, not the handling of the file.
  if [ "$5" -lt 1000000 ]; then
    echo "  (peak memory not judged: the file is smaller than the program itself)"
  elif ! awk -v p="$3" -v b="$5" 'BEGIN { exit !(p * 1024 <= 5 * b) }'; then
    echo "  FAIL: peak memory above 5 x the file"
    failed=1
  fi
}
# floor_ratios q512 floor: both "seconds peak cpu bytes"; q512 over the floor
# in wall and in CPU time, side by side
floor_ratios() {
  set -- $1 $2
  awk -v s="$1" -v c="$3" -v fs="$5" -v fc="$7" 'BEGIN { printf "  q512 / floor: wall %.2f, CPU %.2f\n", s / fs, c / fc }'
}
set -- $trivial
awk -v s="$1" -v c="$3" 'BEGIN { printf "%-26s %10.2f %10.2f\n", "trivial static C", s * 1000, c * 1000 }'
row "1 000 entities" "$e1k"
row "100 000 entities" "$e100k"
plain "100 000 entities, floor" "$f100k"
floor_ratios "$e100k" "$f100k"
row "1 000 000 entities" "$e1m"
plain "1 000 000 entities, floor" "$f1m"
floor_ratios "$e1m" "$f1m"
if [ $floorSame = no ]; then
  echo "  FAIL: the floor's lines of numbers differ from q512's: the ratio measures other work"
  failed=1
fi
row "1 000 000 non-canonical" "$n1m"
row "100 000 texts" "$t100k"
row "100 000 lines" "$l100k"
row "100 000 texts, CP932" "$a100k"
plain "200 000 one-char texts" "$c200k"
echo "  (peak memory judged by the target of its own below)"
plain "--emit all, 100 000" "$emitAll"
plain "--emit allp, 100 000" "$emitAllp"
echo "  (q512-inspect, standard output to /dev/null through a shell)"

# judge label measured "at most"|"at least" limit [note]
judge() {
  if awk -v m="$2" -v l="$4" -v k="$3" 'BEGIN { exit !(k == "at most" ? m <= l : m >= l) }'; then
    verdict=ok
  else
    verdict=FAIL
    failed=1
  fi
  awk -v t="$1" -v m="$2" -v k="$3" -v l="$4" -v v="$verdict" -v n="${5:-}" 'BEGIN {
    printf "%-52s %12.4g (%s %s) %s%s\n", t, m, k, l, v, n == "" ? "" : "  " n }'
}
field() { echo "$1" | cut -d' ' -f"$2"; }
quotient() { awk -v a="$1" -v b="$2" 'BEGIN { print a / b }'; }
# peak_per_file "seconds peak cpu bytes": the peak resident size over the file
peak_per_file() { awk -v p="$(field "$1" 2)" -v b="$(field "$1" 4)" 'BEGIN { print p * 1024 / b }'; }
echo
judge "1 000 000 entities, MB/s" "$(awk -v s="$(field "$e1m" 1)" -v b="$(field "$e1m" 4)" 'BEGIN { print b / s / 1e6 }')" \
  "at least" 150
[ "$callgrind" = yes ] && judge "1 000 000 entities, G instructions" "$(quotient "$i1m" 1e9)" "at most" 1.5
judge "1 000 entities / trivial program, CPU" "$(quotient "$(field "$e1k" 3)" "$(field "$trivial" 3)")" "at most" 2 \
  "$(awk -v a="$(field "$e1k" 1)" -v b="$(field "$trivial" 1)" 'BEGIN { printf "(wall %.2f times)", a / b }')"
[ "$callgrind" = yes ] && judge "1 000 entities, M instructions" "$(quotient "$i1k" 1e6)" "at most" 1.9
judge "1 000 000 / 100 000 entities" "$(quotient "$(field "$e1m" 1)" "$(field "$e100k" 1)")" "at most" 10.5
judge "100 000 texts / 100 000 lines" "$(quotient "$(field "$t100k" 1)" "$(field "$l100k" 1)")" "at most" 1.8
judge "q512 / streamed floor, 1 000 000 entities, wall" "$(quotient "$(field "$e1m" 1)" "$(field "$f1m" 1)")" \
  "at most" 1.3 "(floor $(awk -v s="$(field "$f1m" 1)" -v b="$(field "$f1m" 4)" 'BEGIN { printf "%.1f", b / s / 1e6 }') MB/s)"
judge "q512 / streamed floor, 1 000 000 entities, CPU" "$(quotient "$(field "$e1m" 3)" "$(field "$f1m" 3)")" \
  "at most" 1.3
judge "--emit allp / --emit all, 100 000 entities" "$(quotient "$(field "$emitAllp" 1)" "$(field "$emitAll" 1)")" \
  "at most" 1.3
judge "peak / file, 200 000 one-character texts" "$(peak_per_file "$c200k")" "at most" 4.5
judge "peak / file, 100 000 texts, UTF-8" "$(peak_per_file "$t100k")" "at most" 3.2
judge "peak / file, 100 000 texts, CP932" "$(peak_per_file "$a100k")" "at most" 3.5
judge "peak / file, 1 000 000 mixed entities" "$(peak_per_file "$e1m")" "at most" 1.8
if [ "$callgrind" = yes ]; then
  echo "instructions (callgrind, q512 1): 1 000 entities $i1k, 1 000 000 entities $i1m"
  echo "instructions (callgrind, the floor): 1 000 000 entities $f1mInstructions"
else
  echo "(instruction counts left out: valgrind missing or BENCH_CALLGRIND=no)"
fi

if [ $micro = yes ]; then
  echo
  "$build/bin/q512-micro"
fi
exit $failed
