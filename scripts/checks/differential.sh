#!/usr/bin/env bash
# The two builds agreeing: the POSIX program and the Windows program under Wine
# run on the same exchange and settings files and must leave byte-identical
# files. Inputs: DIFF_COUNT (default 300) small generated selections with random
# seeds (UTF-8 and UTF-16 with a mark and the Japanese ANSI code page, half of
# them with characters outside the Basic Multilingual Plane and lone surrogate
# halves in their texts, all entity mixes, modes "1" and "2", both reading
# orders, several separators, one of them a surrogate pair), then the hostile
# fixtures in tests/fixtures/hostile. DIFF_SEED replays a run; the seed is
# printed. Differences are kept in build/differential/ (DIFF_KEEP) for
# inspection. DEV_BUILD and MINGW_BUILD name the build folders of the presets
# dev and mingw (default build/dev and build/mingw).
source "$(dirname "$0")/../lib.sh"
cd "$ROOT"

need_packages cmake make g++ libgtest-dev g++-mingw-w64-x86-64-posix wine64 xvfb

COUNT=${DIFF_COUNT:-300}
SEED=${DIFF_SEED:-$(( $(date +%s) % 32768 ))}
echo "differential: $COUNT generated files, DIFF_SEED=$SEED"

DEV_BUILD=${DEV_BUILD:-build/dev}
MINGW_BUILD=${MINGW_BUILD:-build/mingw}

build dev "$DEV_BUILD" q512 q512-generate
build mingw "$MINGW_BUILD" q512
POSIX_EXE="$(cd "$DEV_BUILD" && pwd)/bin/q512"
GENERATE="$(cd "$DEV_BUILD" && pwd)/bin/q512-generate"
WIN_EXE="$(cd "$MINGW_BUILD" && pwd)/bin/q512.exe"

KEEP="$ROOT/${DIFF_KEEP:-build/differential}"
rm -rf "$KEEP"

# The window is created even when it stays minimised: give Wine a display of
# its own, and a prefix of its own kept alive for the whole run (each start
# then costs a fraction of a second).
source "$ROOT/scripts/wine.sh"
start_display 141 190
# Both builds take the Japanese ANSI code page from this (no such locale needs
# to be installed); the shell itself keeps its own locale.
JA=ja_JP.UTF-8
start_prefix env LC_ALL=$JA
wineserver -p || true

# Every case gets a folder per build holding the program (a hard link), the
# exchange file, the settings file and the mode. The POSIX runs go one after
# the other; the Windows runs, about two seconds each under Wine, in parallel.
CASES="$WORK/cases"
mkdir -p "$CASES"
cp "$POSIX_EXE" "$WORK/q512"
cp "$WIN_EXE" "$WORK/q512.exe"
# add_case NAME INPUT MODE SETTINGS-BYTES
add_case() {
  local dir="$CASES/$1"
  mkdir -p "$dir/posix" "$dir/windows"
  ln "$WORK/q512" "$dir/posix/q512"
  ln "$WORK/q512.exe" "$dir/windows/q512.exe"
  for side in posix windows; do
    cp "$2" "$dir/$side/JWC_TEMP.TXT"
    printf '%b' "$4" >"$dir/$side/q512.dat"
  done
  cp "$2" "$dir/input.txt"
  printf '%b' "$4" >"$dir/q512.dat.before"
  echo "$3" >"$dir/mode"
}

BOM='\xef\xbb\xbf'
SEPARATORS=('' '\xe3\x80\x81' '-' ' \xe3\x83\xbb ' '\xf0\x9f\x98\x80')
MIXES=(all texts lines)
ENCODINGS=(utf8 ansi utf16)
RANDOM=$SEED
for i in $(seq "$COUNT"); do
  seed=$((RANDOM * 32768 + RANDOM))
  n=$((1 + RANDOM % 30))
  mix=${MIXES[$((RANDOM % 3))]}
  encoding=${ENCODINGS[$((RANDOM % 3))]}
  astral=$((RANDOM % 2))
  mode=$((1 + RANDOM % 2))
  settings="$BOM$((RANDOM % 400))\r\n$((RANDOM % 300))\r\n$((RANDOM % 2))\r\n${SEPARATORS[$((RANDOM % 5))]}\r\n"
  args=(--seed "$seed" --mix "$mix")
  [ "$encoding" = utf8 ] || args+=("--$encoding")
  [ "$astral" -eq 1 ] && args+=(--astral)
  LC_ALL=$JA "$GENERATE" "${args[@]}" "$n" "$WORK/input.txt"
  add_case "generated-$i-seed$seed-n$n-$mix-$encoding-astral$astral-mode$mode" "$WORK/input.txt" "$mode" "$settings"
done
for fixture in tests/fixtures/hostile/*; do
  for mode in 1 2; do
    add_case "hostile-$(basename "$fixture")-mode$mode" "$fixture" "$mode" "${BOM}50\r\n50\r\n0\r\n\r\n"
  done
done

for dir in "$CASES"/*; do
  (cd "$dir/posix" && LC_ALL=$JA timeout 60 ./q512 "$(cat ../mode)" </dev/null >/dev/null 2>&1) || true
done
# A Windows run that did not end with exit code 0 is tried again on fresh
# copies of its inputs: a busy machine now and then makes Wine fail to start
# the program at all, which says nothing about the program.
export JA
find "$CASES" -mindepth 1 -maxdepth 1 -type d -print0 |
  xargs -0 -P "$JOBS" -I{} sh -c '
    cd "{}/windows" || exit 0
    for try in 1 2 3; do
      LC_ALL=$JA timeout 120 wine q512.exe "$(cat ../mode)" </dev/null >/dev/null 2>&1 && exit 0
      cp ../input.txt JWC_TEMP.TXT
      cp ../q512.dat.before q512.dat
    done'

FAILS=0
for dir in "$CASES"/*; do
  for file in JWC_TEMP.TXT q512.dat; do
    if ! cmp -s "$dir/posix/$file" "$dir/windows/$file"; then
      FAILS=$((FAILS + 1))
      name=$(basename "$dir")
      mkdir -p "$KEEP/$name"
      cp "$dir/input.txt" "$dir/q512.dat.before" "$dir/mode" "$KEEP/$name/"
      cp "$dir/posix/$file" "$KEEP/$name/$file.posix" 2>/dev/null || true
      cp "$dir/windows/$file" "$KEEP/$name/$file.windows" 2>/dev/null || true
      echo "FAIL: $name: $file differs, kept in $KEEP/$name" >&2
      break
    fi
  done
done

if [ "$FAILS" -gt 0 ]; then
  echo "differential: $FAILS differences" >&2
  exit 1
fi
echo "differential: no difference"
