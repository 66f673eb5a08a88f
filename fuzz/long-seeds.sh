#!/usr/bin/env bash
# Writes the seeds that are longer than one read piece (64 KiB), so that the
# fuzzers start from files whose records are cut where the reader takes its
# next piece (the cut): a selection of the exchange-file generator, cut back
# to whole lines before the cut, one text record placed to straddle it, then
# the rest of the selection. Kept in fuzz/corpus/; rerun after a change
# of the generator or of the piece size:
#
#   fuzz/long-seeds.sh build/release/bin/q512-generate
#
#   reader/long-utf8-split.txt    UTF-8: a three-byte character, one byte before the cut and two after
#   reader/long-crlf-split.txt    UTF-8: the CR of a line end before the cut, its LF after
#   reader/long-cp932-split.txt   the Japanese ANSI code page: a double-byte character across the cut
#   pipeline/long-run.bin         the control byte of mode 1, then UTF-8 with a three-byte
#                                 character two bytes before the cut and one after
set -euo pipefail
export LC_ALL=C
GENERATE=$(realpath "$1")
CORPUS=$(cd "$(dirname "$0")" && pwd)/corpus
PIECE=65536
TEXT='ch 10 20 1 0 "' # a text record up to its text
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

LC_ALL=ja_JP.UTF-8 "$GENERATE" --seed 11 1700 "$WORK/utf8.txt"
LC_ALL=ja_JP.UTF-8 "$GENERATE" --seed 11 --ansi 1700 "$WORK/ansi.txt"

# seed OUT SELECTION TAIL BEFORE [LEAD]: LEAD (a printf format: bytes ahead
# of the file), the whole lines of SELECTION that end at least 200 bytes
# before the cut, the text record padded so that TAIL starts BEFORE bytes
# ahead of the cut, then the rest of SELECTION.
seed() {
  local out=$1 selection=$2 tail=$3 before=$4 lead=${5:-}
  local head
  head=$(head -c $((PIECE - 200)) "$selection")
  head=${head%$'\r\n'*}$'\r\n'
  local pad=$((PIECE - before - ${#head} - ${#TEXT}))
  {
    printf "$lead"
    printf '%s' "$head" "$TEXT"
    printf '%*s' "$pad" '' | tr ' ' x
    printf '%s' "$tail"
    tail -c +$((${#head} + 1)) "$selection"
  } >"$out"
  echo "$out: $(stat -c %s "$out") bytes"
}

seed "$CORPUS/reader/long-utf8-split.txt" "$WORK/utf8.txt" $'\xE5\xA3\x81\xE8\x8A\xAF\r\n' 1
seed "$CORPUS/reader/long-crlf-split.txt" "$WORK/utf8.txt" $'\xE9\x80\x9A\xE3\x82\x8A\xE8\x8A\xAF\r\n' 10
seed "$CORPUS/reader/long-cp932-split.txt" "$WORK/ansi.txt" $'\x95\xC7\x90\x63\r\n' 1
seed "$CORPUS/pipeline/long-run.bin" "$WORK/utf8.txt" $'\xE5\xA3\x81\xE8\x8A\xAF\r\n' 2 '\000'
