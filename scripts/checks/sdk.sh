#!/usr/bin/env bash
# The exchange layer as a library that transforms build against. The POSIX
# build and the Windows build each install the package into a prefix of their
# own, from a tree configured without the tests, where any lookup of
# GoogleTest or Google Benchmark fails the configuration; the example transforms, copied from the
# installed package, are built out of tree against that package alone, run on
# the sample selections (the Windows ones under Wine) and must answer byte for
# byte as the examples built in the tree do. On POSIX the examples are also
# built with the layer's sources added to their project (add_subdirectory).
# Every C++ code block of the installed guide for transform authors, in order,
# makes one program that must compile without a warning and link against both
# packages, and that must answer the sample selections by replacing them
# ("hd") and draw its coloured texts in their colours; every other code block
# of the guide must name its language, so that no C++ goes unchecked. The
# Windows builds out of tree use the guide's own commands and the toolchain
# file of the package. Release builds without sanitizers in build/sdk-posix
# and build/sdk-mingw; everything else in a temporary folder.
source "$(dirname "$0")/../lib.sh"
cd "$ROOT"

need_packages cmake make g++ g++-mingw-w64-x86-64-posix wine64

source "$ROOT/scripts/wine.sh"

SAMPLES=(samples/JWC_TEMP.TXT samples/JWC_TEMP_CP932.TXT)
EXAMPLES=(frame_texts move_texts)
RUN_LOCALE=ja_JP.UTF-8  # the host's setting: ANSI code page 932, which the CP932 sample needs
MINGW=(-DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64.cmake")

# quietly LOG COMMAND...: runs the command with its output in LOG, shown when it fails.
quietly() {
  local log=$1
  shift
  "$@" >"$log" 2>&1 || {
    tail -30 "$log" >&2
    return 1
  }
}

# A dependency provider that fails the configuration at the first lookup of
# GoogleTest or Google Benchmark, found or not: a build without the tests must
# not look for them at all (merely disabling the packages would let a lookup
# pass unseen).
cat >"$WORK/refuse-test-packages.cmake" <<'EOF'
macro(q512_refuse_test_packages method name)
  if("${name}" STREQUAL "GTest" OR "${name}" STREQUAL "benchmark")
    message(FATAL_ERROR "a build without the tests looks for ${name}")
  endif()
endmacro()
cmake_language(SET_DEPENDENCY_PROVIDER q512_refuse_test_packages SUPPORTED_METHODS FIND_PACKAGE)
EOF

# install_package NAME CMAKE-ARGS...: configures and builds build/sdk-NAME (the
# examples and the layer under them) and installs the package into
# $WORK/NAME-prefix. The tree is configured without the tests, with any lookup
# of GoogleTest and Google Benchmark refused.
install_package() {
  local name=$1 dir="build/sdk-$1"
  shift
  quietly "$WORK/$name-tree.log" cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DQ512_TESTS=OFF \
    -DQ512_SANITIZE=OFF -DCMAKE_PROJECT_TOP_LEVEL_INCLUDES="$WORK/refuse-test-packages.cmake" "$@" ||
    die "$name: the tree does not configure without the tests, or looks for GoogleTest or Google Benchmark"
  quietly "$WORK/$name-tree.log" cmake --build "$dir" -j "$JOBS" --target "${EXAMPLES[@]}" ||
    die "$name: the examples do not build in the tree"
  quietly "$WORK/$name-install.log" cmake --install "$dir" --component sdk --prefix "$WORK/$name-prefix" ||
    die "$name: the package does not install"
}

# build_project NAME SOURCE CMAKE-ARGS...: builds the project in SOURCE in
# $WORK/NAME (release); false when it does not configure or build.
build_project() {
  local name=$1 source=$2
  shift 2
  quietly "$WORK/$name.log" cmake -S "$source" -B "$WORK/$name" -DCMAKE_BUILD_TYPE=Release "$@" &&
    quietly "$WORK/$name.log" cmake --build "$WORK/$name" -j "$JOBS"
}

# only_package NAME PREFIX: the build in $WORK/NAME compiled and linked
# against the package in PREFIX, and nothing of the source tree.
only_package() {
  local files
  mapfile -t files < <(find "$WORK/$1/CMakeFiles" -path '*.dir/*' \( -name flags.make -o -name link.txt -o -name '*.rsp' \))
  grep -q -- "$2/include/q512" "${files[@]}" || fail "$1: not compiled against $2/include/q512"
  if grep -q -- "$ROOT" "${files[@]}"; then fail "$1: compiled or linked with files of the source tree"; fi
}

# guide_project DIR GUIDE: the guide's ```cpp blocks, in order, as one
# program in DIR, with warnings as errors; each block stands behind a #line
# that names its place in the guide, so that the compiler points there. A
# fenced block that names no language, or one other than cpp, cmake, sh and
# text, an indented code block (whose language nobody can tell) and an
# unclosed fence are failures. GUIDE_BLOCKS is then the number of C++ blocks.
guide_project() {
  local report problem
  mkdir -p "$1"
  report=$(awk -v out="$1/guide.cpp" -v guide="$(basename "$2")" '
    function blank(line) { return line ~ /^[ \t]*$/ }
    !inside && /^```/ {
      inside = 1
      fence = substr($0, 4)
      if (fence == "cpp") {
        blocks++
        printf "#line %d \"%s\"\n", NR + 1, guide > out
      } else if (fence !~ /^(cmake|sh|text)$/) {
        printf "line %d: a code block of language \"%s\"; C++ is cpp, the others cmake, sh or text\n", NR, fence
      }
      next
    }
    inside && /^```$/ { inside = 0; prev = ""; next }
    inside && fence == "cpp" { print > out }
    inside { next }
    # Outside fences: four blanks or a tab after a blank line open an
    # indented code block; its further lines are part of it.
    /^(    |\t)/ && blank(prev) && !indented { printf "line %d: an indented code block; fence it with its language\n", NR }
    { indented = /^(    |\t)/ && (indented || blank(prev)); prev = $0 }
    END {
      if (inside) print "a code block is not closed"
      print "blocks " blocks + 0
    }' "$2")
  GUIDE_BLOCKS=$(sed -n 's/^blocks //p' <<<"$report")
  while IFS= read -r problem; do
    [ -z "$problem" ] || fail "$(basename "$2"), $problem"
  done < <(grep -v '^blocks ' <<<"$report" || true)
  [ "$GUIDE_BLOCKS" -gt 0 ] || die "no C++ code blocks in $2"
  cat >"$1/CMakeLists.txt" <<'EOF'
cmake_minimum_required(VERSION 3.25)
project(guide LANGUAGES CXX)
find_package(q512 CONFIG REQUIRED)
add_executable(guide guide.cpp)
target_link_libraries(guide PRIVATE q512::exchange)
target_compile_options(guide PRIVATE -Wall -Wextra -Werror)
if(MINGW)
  target_link_options(guide PRIVATE -static)
endif()
EOF
}

# answer LABEL SAMPLE RUNNER PROGRAM: runs PROGRAM as the host runs a
# transform, beside a copy of SAMPLE named JWC_TEMP.TXT, through RUNNER
# ("native" or "wine"); ANSWER is then the answer's path.
answer() {
  local dir program
  dir="$WORK/runs/$1/$(basename "$2")"
  program=$(basename "$4")
  ANSWER="$dir/JWC_TEMP.TXT"
  mkdir -p "$dir"
  cp "$2" "$dir/JWC_TEMP.TXT"
  cp "$4" "$dir/"
  if [ "$3" = wine ]; then
    (cd "$dir" && LC_ALL=$RUN_LOCALE timeout 60 wine "$program" >/dev/null 2>&1) || fail "$1: $program exited with $? on $2"
  else
    (cd "$dir" && LC_ALL=$RUN_LOCALE timeout 60 "./$program" </dev/null >/dev/null 2>&1) ||
      fail "$1: $program exited with $? on $2"
  fi
}

# replaces FILE: the answer in FILE replaces the selection ("hd" first).
replaces() {
  [ "$(head -n1 "$1" | tr -d '\r' | sed 's/^\xEF\xBB\xBF//')" = hd ]
}

# same_answers LABEL RUNNER IN-TREE OTHER: both programs on every sample; the
# answers must replace the selection and agree byte for byte.
same_answers() {
  local sample reference
  for sample in "${SAMPLES[@]}"; do
    answer "$1-tree" "$sample" "$2" "$3"
    reference=$ANSWER
    answer "$1" "$sample" "$2" "$4"
    replaces "$reference" || fail "$1: the in-tree example did not answer hd on $sample"
    cmp -s "$reference" "$ANSWER" || fail "$1: the answer on $sample differs from the in-tree example's"
  done
}

# style_before FILE PATTERN: the last text style line ("cn" and a number) before
# the first line of FILE that matches PATTERN, the style the host draws that
# line's text with.
style_before() {
  tr -d '\r' <"$1" | LC_ALL=C awk -v pattern="$2" '/^cn[0-9-]/ { style = $0 } $0 ~ pattern { print style; exit }'
}

# guide_answers LABEL RUNNER PROGRAM: the guide's program on every sample must
# replace the selection, and draw its coloured texts in their colours: the
# first text read (style 3 in the samples, 3 wide and high) in colour 6, the
# label it appends in colour 5.
guide_answers() {
  local sample style
  for sample in "${SAMPLES[@]}"; do
    answer "$1" "$sample" "$2" "$3"
    replaces "$ANSWER" || fail "$1: the guide's program did not answer hd on $sample"
    style=$(style_before "$ANSWER" '^ch ')
    [ "$style" = "cn0 3 3 0 6" ] || fail "$1: the first text goes out with '$style', not in colour 6, on $sample"
    style=$(style_before "$ANSWER" '"circled$')
    [ "$style" = "cn0 2.5 2.5 0 5" ] || fail "$1: the label goes out with '$style', not in colour 5, on $sample"
  done
}

# --- POSIX: the package installed, the examples built against it alone and
# with the layer's sources in their project, the guide's code.
install_package posix
PREFIX="$WORK/posix-prefix"
EXAMPLE="$PREFIX/share/doc/q512/examples"
[ -f "$EXAMPLE/CMakeLists.txt" ] || die "the package has no examples at $EXAMPLE"
if build_project posix-example "$EXAMPLE" -DCMAKE_PREFIX_PATH="$PREFIX"; then
  only_package posix-example "$PREFIX"
  for example in "${EXAMPLES[@]}"; do
    same_answers "posix-$example" native "build/sdk-posix/bin/$example" "$WORK/posix-example/$example"
  done
else
  fail "the examples do not build against the installed POSIX package"
fi

mkdir -p "$WORK/nested"
cat >"$WORK/nested/CMakeLists.txt" <<EOF
cmake_minimum_required(VERSION 3.25)
project(nested LANGUAGES CXX)
add_subdirectory("$ROOT" q512)
add_subdirectory("$EXAMPLE" examples)
EOF
if build_project posix-nested "$WORK/nested"; then
  for example in "${EXAMPLES[@]}"; do
    same_answers "posix-nested-$example" native "build/sdk-posix/bin/$example" "$WORK/posix-nested/examples/$example"
  done
else
  fail "the examples do not build with the layer added to their project"
fi

guide_project "$WORK/posix-guide-source" "$PREFIX/share/doc/q512/writing-transforms.md"
if build_project posix-guide "$WORK/posix-guide-source" -DCMAKE_PREFIX_PATH="$PREFIX"; then
  guide_answers posix-guide native "$WORK/posix-guide/guide"
else
  fail "the guide's code does not build against the installed POSIX package"
fi

# --- Windows: the same against the installed mingw package, laid out as the
# SDK zip, cross-compiled with the toolchain file it carries by the guide's
# own commands, and run under Wine.
install_package mingw "${MINGW[@]}" -DQ512_STATIC=ON
PREFIX="$WORK/mingw-prefix"
EXAMPLE="$PREFIX/examples"
[ -f "$EXAMPLE/CMakeLists.txt" ] || die "the Windows package has no examples at $EXAMPLE"
[ -f "$PREFIX/mingw-w64.cmake" ] || die "the Windows package has no toolchain file at its root"
# The guide's sh block that names the toolchain file: the commands it gives for
# a Windows transform, run in the transform's folder with SDK set to the
# unpacked package; they build into build-windows there.
WINDOWS_COMMANDS=$(awk '/^```sh$/ { inside = 1; block = ""; next }
  inside && /^```$/ { inside = 0; if (block ~ /mingw-w64\.cmake/) printf "%s", block; next }
  inside { block = block $0 "\n" }' "$PREFIX/writing-transforms.md")
[ -n "$WINDOWS_COMMANDS" ] || die "the guide gives no commands for a Windows transform with the toolchain file"

# windows_build NAME SOURCE: the project in SOURCE, copied to $WORK/NAME, built
# there by the guide's commands for a Windows transform; false when that fails.
windows_build() {
  cp -r "$2" "$WORK/$1"
  (cd "$WORK/$1" && SDK=$PREFIX quietly "$WORK/$1.log" bash -euo pipefail -c "$WINDOWS_COMMANDS")
}

# The examples and the guide's program are console programs: no display needed.
unset DISPLAY
start_prefix env LC_ALL=$RUN_LOCALE
if windows_build mingw-example "$EXAMPLE"; then
  only_package mingw-example/build-windows "$PREFIX"
  for example in "${EXAMPLES[@]}"; do
    same_answers "mingw-$example" wine "build/sdk-mingw/bin/$example.exe" \
      "$WORK/mingw-example/build-windows/$example.exe"
  done
else
  fail "the examples do not build against the installed Windows package by the guide's commands"
fi

guide_project "$WORK/mingw-guide" "$PREFIX/writing-transforms.md"
if windows_build mingw-guide-build "$WORK/mingw-guide"; then
  guide_answers mingw-guide wine "$WORK/mingw-guide-build/build-windows/guide.exe"
else
  fail "the guide's code does not build against the installed Windows package by the guide's commands"
fi

[ "$FAILS" -eq 0 ] || die "$FAILS SDK check(s) failed"
echo "SDK: ${EXAMPLES[*]} built against both installed packages answer as in the tree;" \
  "the guide's $GUIDE_BLOCKS C++ code blocks build and answer on both"
