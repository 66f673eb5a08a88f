#!/usr/bin/env bash
# The exchange layer as a library that transforms build against. The POSIX
# build and the Windows build each install the package into a prefix of their
# own; the example transform, copied from the installed package, is built out
# of tree against that package alone, run on the sample selections (the
# Windows one under Wine) and must answer byte for byte as the example built
# in the tree does. On POSIX the example is also built with the layer's sources
# added to its project (add_subdirectory). The code blocks of the installed
# guide for transform authors, in order, must compile and link against both
# packages. Release builds without sanitizers in build/sdk-posix and
# build/sdk-mingw; everything else in a temporary folder.
source "$(dirname "$0")/../lib.sh"
cd "$ROOT"

need_packages cmake make g++ g++-mingw-w64-x86-64-posix wine64

source "$ROOT/scripts/wine.sh"

SAMPLES=(samples/JWC_TEMP.TXT samples/JWC_TEMP_CP932.TXT)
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

# install_package NAME CMAKE-ARGS...: configures and builds build/sdk-NAME (the
# example and the layer under it) and installs the package into $WORK/NAME-prefix.
install_package() {
  local name=$1 dir="build/sdk-$1"
  shift
  quietly "$WORK/$name-tree.log" cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DQ512_TESTS=OFF \
    -DQ512_SANITIZE=OFF "$@" || die "$name: the tree does not configure"
  quietly "$WORK/$name-tree.log" cmake --build "$dir" -j "$JOBS" --target frame_texts ||
    die "$name: the example does not build in the tree"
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
# program in DIR, with warnings as errors.
guide_project() {
  mkdir -p "$1"
  awk '/^```cpp$/ { inside = 1; next } /^```$/ { inside = 0 } inside' "$2" >"$1/guide.cpp"
  [ -s "$1/guide.cpp" ] || die "no code blocks in $2"
  cat >"$1/CMakeLists.txt" <<'EOF'
cmake_minimum_required(VERSION 3.25)
project(guide LANGUAGES CXX)
find_package(q512 CONFIG REQUIRED)
add_executable(guide guide.cpp)
target_link_libraries(guide PRIVATE q512::exchange)
target_compile_options(guide PRIVATE -Wall -Wextra -Werror)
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

# same_answers LABEL RUNNER IN-TREE OTHER: both programs on every sample; the
# answers must replace the selection ("hd" first) and agree byte for byte.
same_answers() {
  local sample reference
  for sample in "${SAMPLES[@]}"; do
    answer "$1-tree" "$sample" "$2" "$3"
    reference=$ANSWER
    answer "$1" "$sample" "$2" "$4"
    [ "$(head -n1 "$reference" | tr -d '\r' | sed 's/^\xEF\xBB\xBF//')" = hd ] ||
      fail "$1: the in-tree example did not answer hd on $sample"
    cmp -s "$reference" "$ANSWER" || fail "$1: the answer on $sample differs from the in-tree example's"
  done
}

# --- POSIX: the package installed, the example built against it alone and
# with the layer's sources in its project, the guide's code.
install_package posix
PREFIX="$WORK/posix-prefix"
EXAMPLE="$PREFIX/share/doc/q512/examples"
[ -f "$EXAMPLE/CMakeLists.txt" ] || die "the package has no example at $EXAMPLE"
if build_project posix-example "$EXAMPLE" -DCMAKE_PREFIX_PATH="$PREFIX"; then
  only_package posix-example "$PREFIX"
  same_answers posix-example native build/sdk-posix/bin/frame_texts "$WORK/posix-example/frame_texts"
else
  fail "the example does not build against the installed POSIX package"
fi

mkdir -p "$WORK/nested"
cat >"$WORK/nested/CMakeLists.txt" <<EOF
cmake_minimum_required(VERSION 3.25)
project(nested LANGUAGES CXX)
add_subdirectory("$ROOT" q512)
add_subdirectory("$EXAMPLE" frame_texts)
EOF
if build_project posix-nested "$WORK/nested"; then
  same_answers posix-nested native build/sdk-posix/bin/frame_texts "$WORK/posix-nested/frame_texts/frame_texts"
else
  fail "the example does not build with the layer added to its project"
fi

guide_project "$WORK/posix-guide-source" "$PREFIX/share/doc/q512/writing-transforms.md"
build_project posix-guide "$WORK/posix-guide-source" -DCMAKE_PREFIX_PATH="$PREFIX" ||
  fail "the guide's code does not build against the installed POSIX package"

# --- Windows: the same against the installed mingw package, run under Wine.
install_package mingw "${MINGW[@]}" -DQ512_STATIC=ON
PREFIX="$WORK/mingw-prefix"
EXAMPLE="$PREFIX/examples"
[ -f "$EXAMPLE/CMakeLists.txt" ] || die "the Windows package has no example at $EXAMPLE"
if build_project mingw-example "$EXAMPLE" "${MINGW[@]}" -DCMAKE_PREFIX_PATH="$PREFIX"; then
  only_package mingw-example "$PREFIX"
  # frame_texts is a console program: no display needed.
  unset DISPLAY
  start_prefix env LC_ALL=$RUN_LOCALE
  same_answers mingw-example wine build/sdk-mingw/bin/frame_texts.exe "$WORK/mingw-example/frame_texts.exe"
else
  fail "the example does not build against the installed Windows package"
fi

guide_project "$WORK/mingw-guide-source" "$PREFIX/writing-transforms.md"
build_project mingw-guide "$WORK/mingw-guide-source" "${MINGW[@]}" -DCMAKE_PREFIX_PATH="$PREFIX" ||
  fail "the guide's code does not build against the installed Windows package"

[ "$FAILS" -eq 0 ] || die "$FAILS SDK check(s) failed"
echo "SDK: the example built against both installed packages answers as in the tree; the guide's code builds"
