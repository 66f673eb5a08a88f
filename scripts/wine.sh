# Shared by the checks that run the Windows build under Wine: a work folder,
# a private X server and a private Wine prefix, all stopped and removed when
# the check ends. Source lib.sh first.

WORK=$(mktemp -d)
XVFB_PID=""
wine_cleanup() {
  if [ -n "${WINEPREFIX:-}" ] && [ -d "$WINEPREFIX" ]; then wineserver -k 2>/dev/null || true; fi
  if [ -n "$XVFB_PID" ]; then kill "$XVFB_PID" 2>/dev/null || true; fi
  rm -rf "$WORK"
}
trap wine_cleanup EXIT

# start_display FIRST LAST: an Xvfb on the first free display number of the
# range (each check has its own range, so that they can run side by side);
# exports DISPLAY.
start_display() {
  local n display=""
  for n in $(seq "$1" "$2"); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
      display=$n
      break
    fi
  done
  [ -n "$display" ] || die "no free X display number"
  Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp >"$WORK/xvfb.log" 2>&1 &
  XVFB_PID=$!
  for _ in $(seq 50); do
    [ -e "/tmp/.X11-unix/X$display" ] && break
    kill -0 "$XVFB_PID" 2>/dev/null || die "Xvfb did not start: $(cat "$WORK/xvfb.log")"
    sleep 0.1
  done
  export DISPLAY=":$display"
}

# start_prefix [COMMAND-PREFIX...]: a fresh Wine prefix in the work folder,
# created with the given command prefix (for example env LC_ALL=...).
start_prefix() {
  export WINEPREFIX="$WORK/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree=;mshtml="
  "$@" timeout 120 wineboot -i >"$WORK/wineboot.log" 2>&1 ||
    die "Wine cannot create its prefix: $(tail -5 "$WORK/wineboot.log")"
}
