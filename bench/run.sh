#!/bin/sh
# The benchmark: builds the release preset, generates exchange files, times the
# whole q512 process in mode "1" on each (median of several runs, the file put
# back before every run, the cases compared run in turn), counts the
# instructions of the 1 000- and 1 000 000-entity runs with callgrind (exact
# on a shared machine, where times vary by a tenth), and checks the targets:
#   - 1 000 000 entities: at least 150 MB/s end to end, at most 2.0 G
#     instructions;
#   - 1 000 entities: CPU time (user + system) at most 2 times the trivial
#     static C program's, at most 2.5 M instructions (the wall times are
#     printed beside);
#   - 1 000 000 entities take at most 11 times 100 000;
#   - 100 000 texts take at most 2 times 100 000 lines;
#   - the peak memory of every run is at most 5 times its file (files of
#     1 MB and more: below that the program's own image dominates), the
#     CP932 100 000-texts file included.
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
targets="q512 q512-generate"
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

# The arguments of timeit for a case.
case_of() { echo "$work/$1/input.txt $work/$1/JWC_TEMP.TXT $work/$1/q512 1"; }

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
    echo "$(line "$times" $k) $(wc -c <"$work/$name/input.txt")"
    k=$((k + 1))
  done
}

# shellcheck disable=SC2046 # as in measure
both=$("$work/timeit" 301 - - "$work/trivial" + $(case_of e1k))
trivial=$(line "$both" 1)
e1k="$(line "$both" 2) $(wc -c <"$work/e1k/input.txt")"
large=$(measure 7 e100k e1m n1m)
e100k=$(line "$large" 1)
e1m=$(line "$large" 2)
n1m=$(line "$large" 3)
mixes=$(measure 11 t100k l100k)
t100k=$(line "$mixes" 1)
l100k=$(line "$mixes" 2)
# The ANSI code page of the host; timed alone, since it needs its setting.
a100k=$(
  export LC_ALL=ja_JP.UTF-8
  measure 5 a100k
)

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
fi

cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
echo "machine: $(nproc) x ${cpu:-unknown CPU}"
echo "program: $program"
printf '%-26s %10s %10s %8s %9s %10s\n' case "median ms" "CPU ms" MB/s "peak MiB" "peak/file"
failed=0
row() { # label "seconds peak cpu bytes"
  set -- "$1" $2
  awk -v l="$1" -v s="$2" -v p="$3" -v c="$4" -v b="$5" 'BEGIN {
    printf "%-26s %10.2f %10.2f %8.1f %9.1f %10.2f\n", l, s * 1000, c * 1000, b / s / 1e6, p / 1024, p * 1024 / b }'
  # A file smaller than the program's own image (about 2 MiB resident) is not
  # judged: the ratio would measure the program, not the handling of the file.
  if [ "$5" -lt 1000000 ]; then
    echo "  (peak memory not judged: the file is smaller than the program itself)"
  elif ! awk -v p="$3" -v b="$5" 'BEGIN { exit !(p * 1024 <= 5 * b) }'; then
    echo "  FAIL: peak memory above 5 x the file"
    failed=1
  fi
}
set -- $trivial
awk -v s="$1" -v c="$3" 'BEGIN { printf "%-26s %10.2f %10.2f\n", "trivial static C", s * 1000, c * 1000 }'
row "1 000 entities" "$e1k"
row "100 000 entities" "$e100k"
row "1 000 000 entities" "$e1m"
row "1 000 000 non-canonical" "$n1m"
row "100 000 texts" "$t100k"
row "100 000 lines" "$l100k"
row "100 000 texts, CP932" "$a100k"

# judge label measured "at most"|"at least" limit [note]
judge() {
  if awk -v m="$2" -v l="$4" -v k="$3" 'BEGIN { exit !(k == "at most" ? m <= l : m >= l) }'; then
    verdict=ok
  else
    verdict=FAIL
    failed=1
  fi
  awk -v t="$1" -v m="$2" -v k="$3" -v l="$4" -v v="$verdict" -v n="${5:-}" 'BEGIN {
    printf "%-42s %12.4g (%s %s) %s%s\n", t, m, k, l, v, n == "" ? "" : "  " n }'
}
field() { echo "$1" | cut -d' ' -f"$2"; }
quotient() { awk -v a="$1" -v b="$2" 'BEGIN { print a / b }'; }
echo
judge "1 000 000 entities, MB/s" "$(awk -v s="$(field "$e1m" 1)" -v b="$(field "$e1m" 4)" 'BEGIN { print b / s / 1e6 }')" \
  "at least" 150
[ "$callgrind" = yes ] && judge "1 000 000 entities, G instructions" "$(quotient "$i1m" 1e9)" "at most" 2.0
judge "1 000 entities / trivial program, CPU" "$(quotient "$(field "$e1k" 3)" "$(field "$trivial" 3)")" "at most" 2 \
  "$(awk -v a="$(field "$e1k" 1)" -v b="$(field "$trivial" 1)" 'BEGIN { printf "(wall %.2f times)", a / b }')"
[ "$callgrind" = yes ] && judge "1 000 entities, M instructions" "$(quotient "$i1k" 1e6)" "at most" 2.5
judge "1 000 000 / 100 000 entities" "$(quotient "$(field "$e1m" 1)" "$(field "$e100k" 1)")" "at most" 11
judge "100 000 texts / 100 000 lines" "$(quotient "$(field "$t100k" 1)" "$(field "$l100k" 1)")" "at most" 2
if [ "$callgrind" = yes ]; then
  echo "instructions (callgrind, q512 1): 1 000 entities $i1k, 1 000 000 entities $i1m"
else
  echo "(instruction counts left out: valgrind missing or BENCH_CALLGRIND=no)"
fi

if [ $micro = yes ]; then
  echo
  "$build/bin/q512-micro"
fi
exit $failed
