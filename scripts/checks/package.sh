#!/usr/bin/env bash
# The release package, checked as a user receives it: the zip that the mingw
# preset's "package" target makes holds exactly the two programs and the two
# guides; the guides open right in Notepad (UTF-8 with byte-order mark, CR LF),
# say what docs/ says and have the same sections in both languages; both
# programs carry the version of the zip's name; and the q512.exe unpacked from
# the zip joins the sample selection under Wine. The SDK zip beside it holds
# the layer's headers, libraries and package files, the two examples and the
# guide for transform authors; the examples unpacked from it build against it
# and answer as the examples built in the tree. PACKAGE_BUILD_DIR names the build
# directory (default build/mingw).
source "$(dirname "$0")/../lib.sh"
cd "$ROOT"

need_packages cmake make g++-mingw-w64-x86-64-posix wine64 unzip python3

source "$ROOT/scripts/wine.sh"
BUILD=${PACKAGE_BUILD_DIR:-build/mingw}

# --- Build: a zip left from an earlier version must not stand in for this one.
rm -f "$BUILD"/q512-*-win64.zip
cmake --preset mingw -B "$BUILD" >/dev/null
cmake --build "$BUILD" -j "$JOBS" --target package >"$WORK/build.log" 2>&1 || {
  tail -30 "$WORK/build.log" >&2
  die "the package did not build"
}
zips=("$BUILD"/q512-[0-9]*-win64.zip)
[ ${#zips[@]} -eq 1 ] && [ -f "${zips[0]}" ] || die "expected one q512-<version>-win64.zip in $BUILD, found: ${zips[*]}"
ZIP=${zips[0]}
VERSION=$(basename "$ZIP" | sed -n 's/^q512-\([0-9]\+\.[0-9]\+\.[0-9]\+\)-win64\.zip$/\1/p')
[ -n "$VERSION" ] || die "$(basename "$ZIP") does not name a version x.y.z"
echo "package: $ZIP"

# --- Contents: exactly these files, at the root of the zip.
expected=$(printf '%s\n' guide-en.txt guide-ja.txt q512-inspect.exe q512.exe)
actual=$(unzip -Z1 "$ZIP" | LC_ALL=C sort)
[ "$actual" = "$expected" ] || fail "the zip holds $(echo $actual), not $(echo $expected)"
unzip -q "$ZIP" -d "$WORK/unpacked"

# --- The guides: byte-order mark, CR LF and nothing but CR LF, valid UTF-8, and
# the text of their sources in docs/.
for guide in guide-en.txt guide-ja.txt; do
  [ -f "$WORK/unpacked/$guide" ] || continue
  problem=$(python3 - "$WORK/unpacked/$guide" "docs/$guide" <<'EOF'
import sys
data = open(sys.argv[1], 'rb').read()
source = open(sys.argv[2], 'rb').read()
if not data.startswith(b'\xef\xbb\xbf'):
    print('no UTF-8 byte-order mark'); sys.exit()
body = data[3:]
try:
    body.decode('utf-8')
except UnicodeDecodeError as e:
    print('not UTF-8:', e); sys.exit()
if body.count(b'\n') == 0 or body.count(b'\n') != body.count(b'\r\n') or body.count(b'\r') != body.count(b'\r\n'):
    print('line ends are not all CR LF'); sys.exit()
if not body.endswith(b'\r\n'):
    print('the last line has no line end'); sys.exit()
if body.replace(b'\r\n', b'\n').rstrip(b'\n') != source.replace(b'\r\n', b'\n').rstrip(b'\n'):
    print('the text differs from', sys.argv[2])
EOF
  )
  [ -z "$problem" ] || fail "$guide: $problem"
done

# --- What the guides say, in docs/: the captions as the screen shows them (no
# access-key "&"), lines that fit an ordinary window (full-width characters
# take two columns) without tabs, numbered sections underlined to their width,
# the same sections in both guides, and references to sections that exist
# (the same ones, section by section, in both).
problems=$(python3 - docs/guide-en.txt docs/guide-ja.txt <<'EOF'
import re, sys, unicodedata
WIDTH = 76
def columns(line):
    return sum(2 if unicodedata.east_asian_width(c) in 'WF' else 1 for c in line)
REFERENCE = {'guide-en.txt': re.compile(r'\bsection (\d+)'), 'guide-ja.txt': re.compile(r'(\d+) 章')}
guides = []
for path in sys.argv[1:]:
    name = path.rsplit('/', 1)[-1]
    lines = open(path, encoding='utf-8-sig').read().replace('\r\n', '\n').split('\n')
    sections, references = [], {0: []}
    for n, line in enumerate(lines, 1):
        if '(&' in line:
            print(f'{name}:{n}: an access key written "(&", not as the screen shows it: {line.strip()}')
        if '\t' in line:
            print(f'{name}:{n}: a tab')
        if columns(line) > WIDTH:
            print(f'{name}:{n}: {columns(line)} columns, more than {WIDTH}')
        heading = re.match(r'(\d+)\. \S', line)
        underline = n < len(lines) and re.fullmatch(r'-{3,}', lines[n])
        if heading and underline:
            sections.append(int(heading.group(1)))
            references[len(sections)] = []
            if sections[-1] != len(sections):
                print(f'{name}:{n}: section {sections[-1]} comes as section {len(sections)}')
            if len(lines[n]) != columns(line):
                print(f'{name}:{n + 1}: the underline is not as wide as the heading above it')
        elif re.fullmatch(r'-{3,}', line) and not re.match(r'\d+\. \S', lines[n - 2] if n >= 2 else ''):
            print(f'{name}:{n}: an underline without a numbered heading above it')
        for ref in REFERENCE[name].findall(line):
            references[len(sections)].append(int(ref))
    for section, refs in references.items():
        for ref in refs:
            if not 1 <= ref <= len(sections):
                where = f'section {section}' if section else 'the introduction'
                print(f'{name}: {where} refers to section {ref}, which does not exist')
    guides.append((name, sections, references))
(a, sections_a, refs_a), (b, sections_b, refs_b) = guides
if len(sections_a) != len(sections_b):
    print(f'{a} has {len(sections_a)} sections, {b} {len(sections_b)}')
for section in sorted(set(refs_a) & set(refs_b)):
    if sorted(refs_a[section]) != sorted(refs_b[section]):
        where = f'section {section}' if section else 'the introduction'
        print(f'{where} refers to sections {sorted(refs_a[section])} in {a}, {sorted(refs_b[section])} in {b}')
EOF
) || fail "the guides in docs/ could not be checked"
while IFS= read -r problem; do
  [ -z "$problem" ] || fail "$problem"
done <<<"$problems"

# --- Version: the fixed numbers and the FileVersion text of each program's
# version resource must both be the version of the zip's name.
for exe in q512.exe q512-inspect.exe; do
  [ -f "$WORK/unpacked/$exe" ] || continue
  found=$(python3 - "$WORK/unpacked/$exe" <<'EOF'
import struct, sys
data = open(sys.argv[1], 'rb').read()
at = data.find(struct.pack('<I', 0xFEEF04BD))  # VS_FIXEDFILEINFO signature
if at < 0:
    print('none'); sys.exit()
ms, ls = struct.unpack_from('<II', data, at + 8)
fixed = '%d.%d.%d.%d' % (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)
key = 'FileVersion\0'.encode('utf-16-le')
at = data.find(key)
text = ''
if at >= 0:
    at += len(key)
    while data[at:at + 2] == b'\0\0':  # padding to the value
        at += 2
    end = at
    while data[end:end + 2] != b'\0\0':
        end += 2
    text = data[at:end].decode('utf-16-le')
print(fixed, text)
EOF
  )
  [ "$found" = "$VERSION.0 $VERSION" ] || fail "$exe: version resource says '$found', the zip's name $VERSION"
done
project_version=$(sed -n 's/^project(q512 VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
[ "$project_version" = "$VERSION" ] || fail "the zip's version $VERSION is not the project's version $project_version"

# --- The unpacked q512.exe joins the sample selection, mode 1, the way the
# host starts it: the exchange file and the settings file beside it. Mode 1
# never shows its window, so no display is needed.
unset DISPLAY
JAPANESE=(env LC_ALL=ja_JP.UTF-8)  # the host's setting: ANSI code page 932
start_prefix "${JAPANESE[@]}"
RUN="$WORK/run"
mkdir -p "$RUN"
cp "$WORK/unpacked/q512.exe" samples/JWC_TEMP.TXT "$RUN/"
printf '\xEF\xBB\xBF50\r\n50\r\n0\r\n\xE3\x83\xBB\r\n' >"$RUN/q512.dat"  # horizontal, separator U+30FB
(cd "$RUN" && "${JAPANESE[@]}" timeout 60 wine q512.exe 1 >/dev/null 2>&1) || fail "q512.exe 1 exited with status $?"
result=$(tail -c +4 "$RUN/JWC_TEMP.TXT" | tr -d '\r')
joined='ch 8.66025403784439 5 0.866025403784439 0.5 "東京都・千代田区・1-2-3'
[ "$(head -n1 <<<"$result")" = "hd" ] || fail "the answer does not begin with hd: $(head -n3 <<<"$result")"
grep -qxF "$joined" <<<"$result" || fail "no joined text at the first text's place in: $result"
[ "$(grep -c '^ch ' <<<"$result")" = 1 ] || fail "texts other than the joined one are left: $result"
grep -qxF 'cs 40 10 0.866025403784439 0.5 "100' <<<"$result" || fail "the dimension's text did not come back: $result"

# --- The SDK zip: exactly the layer's headers (all but the internal ones),
# its three libraries, the package files of the zip's version, the examples,
# the guide and the toolchain file; the examples unpacked from it build
# against the unpacked zip alone, with the toolchain file it carries, and
# answer the sample selection as the examples built in the tree.
SDK_ZIP="$BUILD/q512-sdk-$VERSION-win64.zip"
if [ -f "$SDK_ZIP" ]; then
  expected=$({
    printf '%s\n' examples/CMakeLists.txt examples/frame_texts.cpp examples/move_texts.cpp writing-transforms.md \
      mingw-w64.cmake \
      lib/cmake/q512/q512Config.cmake lib/cmake/q512/q512ConfigVersion.cmake \
      lib/cmake/q512/q512Targets.cmake lib/cmake/q512/q512Targets-release.cmake \
      lib/libq512_exchange.a lib/libq512_platform.a lib/libq512_util.a
    # The headers that each folder's q512_install_layer keeps out (EXCLUDE).
    internal=$(for layer in util platform exchange; do
      sed -n 's/.*q512_install_layer([^ ]* [^ ]* EXCLUDE \([^)]*\)).*/\1/p' "$layer/CMakeLists.txt" | tr ' ' '\n' |
        sed "s|^|$layer/|"
    done)
    printf '%s\n' util/*.h platform/*.h exchange/*.h | grep -vxF -f <(echo "$internal") | sed 's|^|include/q512/|'
  } | LC_ALL=C sort)
  actual=$(unzip -Z1 "$SDK_ZIP" | grep -v '/$' | LC_ALL=C sort)
  [ "$actual" = "$expected" ] ||
    fail "the SDK zip's contents differ from the layer's: $(diff <(echo "$expected") <(echo "$actual") | grep '^[<>]' | tr '\n' ' ')"
  SDK="$WORK/sdk"
  unzip -q "$SDK_ZIP" -d "$SDK"
  grep -qF "set(PACKAGE_VERSION \"$VERSION\")" "$SDK/lib/cmake/q512/q512ConfigVersion.cmake" ||
    fail "the SDK's package version is not $VERSION"
  if cmake -S "$SDK/examples" -B "$WORK/sdk-example" -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH="$SDK" \
    -DCMAKE_TOOLCHAIN_FILE="$SDK/mingw-w64.cmake" >"$WORK/sdk-example.log" 2>&1 &&
    cmake --build "$WORK/sdk-example" >>"$WORK/sdk-example.log" 2>&1; then
    for example in frame_texts move_texts; do
      for side in zip tree; do
        mkdir -p "$WORK/$example-$side"
        cp samples/JWC_TEMP.TXT "$WORK/$example-$side/"
      done
      cp "$WORK/sdk-example/$example.exe" "$WORK/$example-zip/"
      cp "$BUILD/bin/$example.exe" "$WORK/$example-tree/"
      for side in zip tree; do
        (cd "$WORK/$example-$side" && "${JAPANESE[@]}" timeout 60 wine "$example.exe" >/dev/null 2>&1) ||
          fail "$example.exe ($side) exited with status $?"
      done
      cmp -s "$WORK/$example-zip/JWC_TEMP.TXT" samples/JWC_TEMP.TXT && fail "the SDK's $example left the selection as it was"
      cmp -s "$WORK/$example-zip/JWC_TEMP.TXT" "$WORK/$example-tree/JWC_TEMP.TXT" ||
        fail "$example built against the SDK zip answers otherwise than the one built in the tree"
    done
  else
    tail -20 "$WORK/sdk-example.log" >&2
    fail "the examples in the SDK zip do not build against it"
  fi
else
  fail "no $(basename "$SDK_ZIP") in $BUILD"
fi

[ "$FAILS" -eq 0 ] || die "$FAILS package check(s) failed"
echo "package $(basename "$ZIP"): contents, guides, version $VERSION, a join under Wine, the SDK zip and its examples: all checks passed"
