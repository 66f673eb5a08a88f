#!/bin/sh
# The benchmark: builds the release preset, generates exchange files, times the
# whole q512 process in mode "1" on each (median of several runs, the file put
# back before every run), and checks the targets, all measured side by side:
#   - 1 000 entities take at most 2 times a trivial static C program;
#   - 1 000 000 entities take at most 11 times 100 000;
#   - 100 000 texts take at most 2 times 100 000 lines;
#   - the peak memory of every run is at most 5 times its file (files of
#     1 MB and more: below that the program's own image dominates).
# Prints a table and the throughput on 1 000 000 entities; fails when a target
# does not hold. The Google Benchmark micro-benchmarks run with --micro.
#
#   bench/run.sh [--micro]
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/release
micro=no
[ "${1:-}" = "--micro" ] && micro=yes

cmake --preset release -S "$root" >/dev/null
targets="q512 q512-generate"
[ $micro = yes ] && targets="$targets q512-micro"
cmake --build "$build" --target $targets -j "$(nproc)" >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/q512-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
cc -O2 -o "$work/timeit" "$root/bench/timeit.c"
cc -O2 -static -o "$work/trivial" "$root/bench/trivial.c"

# One folder per case: the program beside its exchange file, as the host has it.
prepare() { # name count mix
  mkdir -p "$work/$1"
  cp "$build/bin/q512" "$work/$1/q512"
  "$build/bin/q512-generate" --seed 1 --mix "$3" "$2" "$work/$1/input.txt"
}
prepare e1k 1000 all
prepare e100k 100000 all
prepare e1m 1000000 all
prepare t100k 100000 texts
prepare l100k 100000 lines

# measure name runs: prints "seconds peak-KiB bytes"
measure() {
  dir=$work/$1
  set -- $("$work/timeit" "$2" "$dir/input.txt" "$dir/JWC_TEMP.TXT" "$dir/q512" 1) "$(wc -c <"$dir/input.txt")"
  echo "$1 $2 $3"
}

trivial=$("$work/timeit" 301 - - "$work/trivial" | cut -d' ' -f1)
e1k=$(measure e1k 301)
e100k=$(measure e100k 21)
e1m=$(measure e1m 7)
t100k=$(measure t100k 11)
l100k=$(measure l100k 11)

cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
echo "machine: $(nproc) x ${cpu:-unknown CPU}"
printf '%-22s %12s %10s %10s %12s\n' case "median ms" MB/s "peak MiB" "peak/file"
failed=0
row() { # label "seconds peak bytes"
  set -- "$1" $2
  awk -v l="$1" -v s="$2" -v p="$3" -v b="$4" 'BEGIN {
    printf "%-22s %12.2f %10.1f %10.1f %12.2f\n", l, s * 1000, b / s / 1e6, p / 1024, p * 1024 / b }'
  # A file smaller than the program's own image (about 2 MiB resident) is not
  # judged: the ratio would measure the program, not the handling of the file.
  if [ "$4" -lt 1000000 ]; then
    echo "  (peak memory not judged: the file is smaller than the program itself)"
  elif ! awk -v p="$3" -v b="$4" 'BEGIN { exit !(p * 1024 <= 5 * b) }'; then
    echo "  FAIL: peak memory above 5 x the file"
    failed=1
  fi
}
awk -v s="$trivial" 'BEGIN { printf "%-22s %12.2f\n", "trivial static C", s * 1000 }'
row "1 000 entities" "$e1k"
row "100 000 entities" "$e100k"
row "1 000 000 entities" "$e1m"
row "100 000 texts" "$t100k"
row "100 000 lines" "$l100k"

# ratio label measured limit
ratio() {
  if awk -v r="$2" -v l="$3" 'BEGIN { exit !(r <= l) }'; then verdict=ok; else verdict=FAIL; failed=1; fi
  awk -v t="$1" -v r="$2" -v l="$3" -v v="$verdict" 'BEGIN { printf "%-40s %6.2f (limit %s) %s\n", t, r, l, v }'
}
first() { echo "$1" | cut -d' ' -f1; }
echo
ratio "1 000 entities / trivial static program" "$(awk -v a="$(first "$e1k")" -v b="$trivial" 'BEGIN { print a / b }')" 2
ratio "1 000 000 / 100 000 entities" "$(awk -v a="$(first "$e1m")" -v b="$(first "$e100k")" 'BEGIN { print a / b }')" 11
ratio "100 000 texts / 100 000 lines" "$(awk -v a="$(first "$t100k")" -v b="$(first "$l100k")" 'BEGIN { print a / b }')" 2

if [ $micro = yes ]; then
  echo
  "$build/bin/q512-micro"
fi
exit $failed
