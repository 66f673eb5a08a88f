# Shared by the scripts: install missing Debian packages when running as root.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
APT_UPDATED=0

# need_packages PKG... : installs the packages that dpkg does not know yet.
need_packages() {
  local missing=()
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "missing Debian packages: ${missing[*]} (install them, or run as root)" >&2
    exit 1
  fi
  # Said before the update, the first long wait on a fresh system.
  echo "installing the Debian packages ${missing[*]} (apt-get; this takes a few minutes)"
  if [ "$APT_UPDATED" -eq 0 ]; then
    apt-get update -qq
    APT_UPDATED=1
  fi
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
}

JOBS=$(nproc 2>/dev/null || echo 2)

# Checks report each failure and go on (fail), or stop at one that leaves
# nothing more to check (die); FAILS counts the failures reported.
FAILS=0
fail() {
  echo "FAIL: $*" >&2
  FAILS=$((FAILS + 1))
}
die() {
  echo "FAIL: $*" >&2
  exit 1
}

# build PRESET FOLDER TARGET...: configures the preset in FOLDER and builds the
# targets, quiet unless that fails.
build() {
  local preset=$1 folder=$2 log
  shift 2
  log=$(mktemp)
  if ! { cmake --preset "$preset" -B "$folder" && cmake --build "$folder" -j "$JOBS" --target "$@"; } >"$log" 2>&1; then
    cat "$log" >&2
    rm -f "$log"
    exit 1
  fi
  rm -f "$log"
}
