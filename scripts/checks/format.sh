#!/usr/bin/env bash
# The code as .clang-format lays it out: every C and C++ source and header
# that git tracks, or in a tree that is no git checkout (a downloaded one)
# every one outside build/. A difference fails, with the first lines of each;
# run clang-format -i on the files named to mend them.
source "$(dirname "$0")/../lib.sh"
cd "$ROOT"

need_packages clang-format git

if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files '*.c' '*.cpp' '*.h')
else
  mapfile -t files < <(find . -path ./build -prune -o -type f \( -name '*.c' -o -name '*.cpp' -o -name '*.h' \) -print |
    sed 's|^\./||' | LC_ALL=C sort)
fi
[ ${#files[@]} -gt 0 ] || die "format: no sources found"
report=$(clang-format --dry-run --Werror "${files[@]}" 2>&1) || true
if [ -n "$report" ]; then
  echo "$report" | head -40 >&2
  die "format: $(echo "$report" | grep -c 'error:') places differ from .clang-format in $(echo "$report" | grep 'error:' | cut -d: -f1 | sort -u | wc -l) files"
fi
echo "format: ${#files[@]} files as .clang-format lays them out"
