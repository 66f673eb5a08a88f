#!/bin/sh
# Checks the generator's --noncanonical option against the file of the same
# seed without it: the same lines and words, every word that differs a real
# field that reads back as the same value (zero may come as a rounding
# residue below 1e-9), the integer fields never respelled, and each kind of
# spelling present. --noncanonical 0 must give the bytes of no option at all;
# with a second generator (an earlier build), the files without the option
# must match its files byte for byte.
#
#   bench/check-generate.sh GENERATE [EARLIER-GENERATE]
set -eu

generate=$1
earlier=${2:-}
work=$(mktemp -d "${TMPDIR:-/tmp}/q512-generate-check-XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
failed=0

for mix in all texts lines; do
  "$generate" --seed 3 --mix "$mix" 20000 "$work/canonical.txt"
  "$generate" --seed 3 --mix "$mix" --noncanonical 30 20000 "$work/spelled.txt"
  "$generate" --seed 3 --mix "$mix" --noncanonical 0 20000 "$work/zero.txt"
  cmp -s "$work/canonical.txt" "$work/zero.txt" || {
    echo "FAIL ($mix): --noncanonical 0 differs from no option"
    failed=1
  }
  awk -v mix="$mix" '
    function fail(why) { printf "FAIL (%s) line %d: %s: %s | %s\n", mix, FNR, why, a, b; bad = 1; exit 1 }
    # The number grammar of the reader: sign, digits with point and fraction
    # (either may be missing, not both), an optional exponent.
    function isNumber(w) { return w ~ /^[-+]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][-+]?[0-9]+)?$/ }
    function abs(x) { return x < 0 ? -x : x }
    { sub(/\r$/, "") }
    NR == FNR { canonical[FNR] = $0; lines = FNR; next }
    {
      a = canonical[FNR]; b = $0
      n = split(a, x, " "); m = split(b, y, " ")
      if (n != m) fail("other words")
      for (k = 1; k <= n; ++k) {
        if (x[k] "" == y[k] "") continue  # as texts: split makes them numbers where they look like ones
        if (!isNumber(x[k]) || !isNumber(y[k])) fail("a word other than a number differs")
        if (x[1] ~ /^(hcc|lc|lg|ly|lt|lw)/ || (k == n && (x[1] ~ /^(sc|cn0)$/ || (x[1] == "pt" && n == 6)))) fail("an integer field respelled")
        if (x[k] + 0 != y[k] + 0 && !(x[k] == "0" && abs(y[k] + 0) < 1e-9)) fail("another value")
        ++spelled
        w = y[k]
        if (w ~ /^\+/) form["+3"] = 1
        if (w ~ /^-?00/) form["007"] = 1
        if (w ~ /\.[0-9]*0$/) form["1.50"] = 1
        if (w ~ /^-?[0-9]+\.$/) form["12."] = 1
        if (w ~ /^-?\.[0-9]/) form[".5"] = 1
        if (w ~ /^-?[0-9]\.[0-9]+e[-+][0-9][0-9]$/) form["-2.3290e+02"] = 1
        if (w ~ /^-?[1-9][0-9]*E-?[0-9]+$/) form["1E5"] = 1
        digits = w
        if (gsub(/[^0-9]/, "", digits) <= 2 && length(digits) >= 16) form["17digits"] = 1
        if (w == "-0" || w == "-0.0") form["-0"] = 1
        if (x[k] == "0" && w ~ /e-/) form["5e-11"] = 1
      }
    }
    END {
      if (bad) exit 1
      if (FNR != lines) { printf "FAIL (%s): %d lines against %d\n", mix, FNR, lines; exit 1 }
      # The lines selection holds too few zero fields to show every kind.
      split("+3 007 1.50 12. .5 -2.3290e+02 1E5 17digits" (mix == "lines" ? "" : " -0 5e-11"), kinds, " ")
      for (i = 1; i in kinds; ++i)
        if (!(kinds[i] in form)) { printf "FAIL (%s): no spelling like %s\n", mix, kinds[i]; exit 1 }
      printf "%s: %d real fields spelled otherwise, each kind present\n", mix, spelled
    }' "$work/canonical.txt" "$work/spelled.txt" || failed=1
done

if [ -n "$earlier" ]; then
  for seed in 1 2 77 4000000000; do
    for options in "--mix all" "--mix texts" "--mix lines" "--ansi --mix all"; do
      # shellcheck disable=SC2086 # the options are words
      LC_ALL=ja_JP.UTF-8 "$generate" --seed $seed $options 3000 "$work/now.txt"
      # shellcheck disable=SC2086
      LC_ALL=ja_JP.UTF-8 "$earlier" --seed $seed $options 3000 "$work/before.txt"
      cmp -s "$work/now.txt" "$work/before.txt" || {
        echo "FAIL: seed $seed $options differs from the earlier generator"
        failed=1
      }
    done
  done
  [ $failed = 1 ] || echo "without the option: the earlier generator's bytes"
fi
exit $failed
