#!/usr/bin/env bash
# Writes the seeds that are longer than one read piece (64 KiB), so that the
# fuzzers start from files whose records are cut where the reader takes its
# next piece (the cut): a selection of the exchange-file generator, cut back
# to whole lines before the cut, one text record placed to straddle it, then
# the rest of the selection. Their sizes run from 70 KB to 250 KB, so that
# the fuzzers also keep inputs cut by the second and third piece, and lines
# longer than a piece. Kept in fuzz/corpus/; rerun after a change of the
# generator or of the piece size:
#
#   fuzz/long-seeds.sh build/release/bin/q512-generate
#
#   reader/long-utf8-split.txt    UTF-8: a three-byte character, one byte before the cut and two after
#   reader/long-crlf-split.txt    UTF-8: the CR of a line end before the cut, its LF after
#   reader/long-cp932-split.txt   the Japanese ANSI code page: a double-byte character across the cut
#   reader/long-cp932-third.txt   the same across the third cut (192 KiB)
#   reader/long-line.txt          UTF-8: a text record of 100 000 bytes from the first piece to the third
#   reader/long-utf16.txt         UTF-16 LE behind its mark, 155 KB: lines cut anywhere by the pieces
#   pipeline/long-run.bin         the control byte of mode 1, then UTF-8 with a three-byte
#                                 character two bytes before the cut and one after
#   pipeline/long-run-crlf.bin    mode 2, UTF-8: a CR before the second cut (128 KiB), its LF after
#   pipeline/long-run-cp932.bin   mode 1 in the Japanese code page: a double-byte character across
#                                 the third cut
#   settings/long-separator.dat   a settings file whose separator line runs over the first cut
set -euo pipefail
export LC_ALL=C
GENERATE=$(realpath "$1")
CORPUS=$(cd "$(dirname "$0")" && pwd)/corpus
PIECE=65536
TEXT='ch 10 20 1 0 "' # a text record up to its text
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

for n in 1700 3500 5000; do
  LC_ALL=ja_JP.UTF-8 "$GENERATE" --seed 11 $n "$WORK/utf8-$n.txt"
  LC_ALL=ja_JP.UTF-8 "$GENERATE" --seed 11 --ansi $n "$WORK/ansi-$n.txt"
done

# [CUT=BYTES] seed OUT SELECTION TAIL BEFORE [LEAD]: LEAD (a printf format:
# bytes ahead of the file), the whole lines of SELECTION that end at least 200
# bytes before the cut (CUT, the first one unless set), the text record padded
# so that TAIL starts BEFORE bytes ahead of the cut, then the rest of
# SELECTION.
seed() {
  local out=$1 selection=$2 tail=$3 before=$4 lead=${5:-} cut=${CUT:-$PIECE}
  local head
  head=$(head -c $((cut - 200)) "$selection")
  head=${head%$'\r\n'*}$'\r\n'
  local pad=$((cut - before - ${#head} - ${#TEXT}))
  {
    printf "$lead"
    printf '%s' "$head" "$TEXT"
    printf '%*s' "$pad" '' | tr ' ' x
    printf '%s' "$tail"
    tail -c +$((${#head} + 1)) "$selection"
  } >"$out"
  echo "$out: $(stat -c %s "$out") bytes"
}

seed "$CORPUS/reader/long-utf8-split.txt" "$WORK/utf8-1700.txt" $'\xE5\xA3\x81\xE8\x8A\xAF\r\n' 1
seed "$CORPUS/reader/long-crlf-split.txt" "$WORK/utf8-1700.txt" $'\xE9\x80\x9A\xE3\x82\x8A\xE8\x8A\xAF\r\n' 10
seed "$CORPUS/reader/long-cp932-split.txt" "$WORK/ansi-1700.txt" $'\x95\xC7\x90\x63\r\n' 1
CUT=$((3 * PIECE)) seed "$CORPUS/reader/long-cp932-third.txt" "$WORK/ansi-5000.txt" $'\x95\xC7\x90\x63\r\n' 1
# A text longer than a piece: its start waits for the rest across two cuts.
seed "$CORPUS/reader/long-line.txt" "$WORK/utf8-3500.txt" "$(printf '%*s' 100000 '' | tr ' ' y)"$'\r\n' 1
LC_ALL=ja_JP.UTF-8 "$GENERATE" --seed 11 --utf16 1900 "$CORPUS/reader/long-utf16.txt"
echo "$CORPUS/reader/long-utf16.txt: $(stat -c %s "$CORPUS/reader/long-utf16.txt") bytes"
seed "$CORPUS/pipeline/long-run.bin" "$WORK/utf8-1700.txt" $'\xE5\xA3\x81\xE8\x8A\xAF\r\n' 2 '\000'
CUT=$((2 * PIECE)) seed "$CORPUS/pipeline/long-run-crlf.bin" "$WORK/utf8-3500.txt" \
  $'\xE9\x80\x9A\xE3\x82\x8A\xE8\x8A\xAF\r\n' 10 '\001'
CUT=$((3 * PIECE)) seed "$CORPUS/pipeline/long-run-cp932.bin" "$WORK/ansi-5000.txt" $'\x95\xC7\x90\x63\r\n' 1 '\000'
# The separator line of a settings file, 70 000 bytes from before the cut.
{
  printf '\xEF\xBB\xBF10\r\n20\r\n1\r\n'
  printf '%*s' 70000 '' | tr ' ' -
  printf '\r\n'
} >"$CORPUS/settings/long-separator.dat"
echo "$CORPUS/settings/long-separator.dat: $(stat -c %s "$CORPUS/settings/long-separator.dat") bytes"
