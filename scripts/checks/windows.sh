#!/usr/bin/env bash
# The Windows program: cross-built with mingw-w64, then run under Wine in a
# private X server of its own, the way the host runs it (modes "1" and "2",
# which end by themselves) and the way a person uses the dialog (mode "3",
# driven with xdotool). The exchange and settings files it leaves are compared
# byte for byte with what the POSIX build writes for the same input.
# DEV_BUILD and MINGW_BUILD name the build folders of the presets dev and mingw
# (default build/dev and build/mingw).
source "$(dirname "$0")/../lib.sh"
cd "$ROOT"

need_packages cmake make g++ libgtest-dev g++-mingw-w64-x86-64-posix wine64 fonts-wine xvfb xdotool imagemagick \
  fonts-noto-cjk perl

# --- Build: the Windows program, and the POSIX one to compare with.
DEV_BUILD=${DEV_BUILD:-build/dev}
MINGW_BUILD=${MINGW_BUILD:-build/mingw}
cmake --preset mingw -B "$MINGW_BUILD" >/dev/null
cmake --build "$MINGW_BUILD" -j "$JOBS"
MINGW_BUILD=$(cd "$MINGW_BUILD" && pwd)
WIN_EXE="$MINGW_BUILD/bin/q512.exe"
if [ ! -x "$DEV_BUILD/bin/q512" ] || [ ! -x "$DEV_BUILD/bin/q512-generate" ]; then
  cmake --preset dev -B "$DEV_BUILD" >/dev/null
  cmake --build "$DEV_BUILD" -j "$JOBS" --target q512 q512-generate
fi
POSIX_EXE="$(cd "$DEV_BUILD" && pwd)/bin/q512"
[ -f "$WIN_EXE" ] || die "no $WIN_EXE"

# --- A private X server and Wine prefix, stopped at the end.
source "$ROOT/scripts/wine.sh"
start_display 91 140
# The programs run under the host's setting, ANSI code page 932 (the shell
# itself keeps its own locale: no ja_JP locale needs to be generated).
RUN_LOCALE=ja_JP.UTF-8

start_prefix
# Tahoma has no Japanese characters: let it borrow them from the CJK font, as
# a Japanese Windows lets it borrow from its own.
wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' /v Tahoma /t REG_MULTI_SZ \
  /d 'NotoSansCJK-Regular.ttc,Noto Sans CJK JP' /f >/dev/null 2>&1 || die "Wine cannot run wine reg"

# settings FILE LINE... : writes a settings file (UTF-8 with BOM, CR LF) and
# prints its path.
settings() {
  local file="$WORK/$1.dat"
  shift
  { printf '\xEF\xBB\xBF'; printf '%s\r\n' "$@"; } >"$file"
  echo "$file"
}
# settings_are DESCRIPTION FILE LINE... : the file holds exactly these lines.
settings_are() {
  local what=$1 file=$2
  shift 2
  cmp -s "$file" "$(settings expected "$@")" || fail "$what: settings file holds $(od -An -c "$file" | tr -s ' ')"
}

# new_case NAME EXCHANGE SETTINGS : a folder with a copy of each program, the
# exchange file (or none for "-") and a copy of the settings file (none for "").
# Prints the folder.
new_case() {
  local dir="$WORK/$1"
  mkdir -p "$dir/win" "$dir/posix"
  cp "$WIN_EXE" "$dir/win/q512.exe"
  cp "$POSIX_EXE" "$dir/posix/q512"
  for side in win posix; do
    [ "$2" = "-" ] || cp "$2" "$dir/$side/JWC_TEMP.TXT"
    [ -z "$3" ] || cp "$3" "$dir/$side/q512.dat"
  done
  echo "$dir"
}

# run_win DIR PARAM... : runs the Windows program in DIR, at most 30 s.
run_win() {
  local dir=$1
  shift
  (cd "$dir" && LC_ALL=$RUN_LOCALE timeout 30 wine q512.exe "$@" >/dev/null 2>&1)
}
run_posix() {
  local dir=$1
  shift
  (cd "$dir" && LC_ALL=$RUN_LOCALE timeout 30 ./q512 "$@" </dev/null >/dev/null 2>&1)
}

# same_file NAME A B : byte for byte.
same_file() {
  if [ -e "$2" ] && [ -e "$3" ] && cmp -s "$2" "$3"; then return 0; fi
  fail "$1 differs: $2 vs $3"
  { [ -e "$2" ] && [ -e "$3" ] && diff <(od -c "$2") <(od -c "$3") | head -10 >&2; } || true
}

# --- Modes "1" and "2": both programs on the same inputs, under the
# Japanese setting, with and without a settings file.
if ! run_win "$(new_case probe "$ROOT/samples/JWC_TEMP.TXT" "")/win" 1; then
  die "Wine cannot run q512.exe"
fi

FIVE_LINES=$(settings five 10 20 7 $' \xE3\x83\xBB ' fifth)  # vertical order (7), separator with blanks
# A large selection too, whose store outgrows its first chunks and takes the
# others from the regions that Windows reserves for it.
"$DEV_BUILD/bin/q512-generate" --seed 7 --mix all 50000 "$WORK/large.txt"
inputs=("$ROOT/samples/JWC_TEMP.TXT" "$ROOT/samples/JWC_TEMP_CP932.TXT" "$ROOT/tests/fixtures/windows/two-texts.txt"
  "$ROOT/tests/fixtures/windows/astral-utf16.txt" "$WORK/large.txt")
count=0
for input in "${inputs[@]}"; do
  [ -f "$input" ] || die "missing input $input"
  for mode in 1 2; do
    for dat in "" "$FIVE_LINES"; do
      count=$((count + 1))
      dir=$(new_case "join$count" "$input" "$dat")
      # The status is taken first: the name's command substitution would reset $?.
      run_win "$dir/win" "$mode" || { rc=$?; fail "q512.exe $mode on $(basename "$input") exited with $rc"; }
      run_posix "$dir/posix" "$mode" || { rc=$?; fail "q512 $mode on $(basename "$input") exited with $rc"; }
      same_file "exchange file, mode $mode, $(basename "$input")" "$dir/win/JWC_TEMP.TXT" "$dir/posix/JWC_TEMP.TXT"
      same_file "settings file, mode $mode, $(basename "$input")" "$dir/win/q512.dat" "$dir/posix/q512.dat"
    done
  done
done
echo "modes 1 and 2: $count inputs compared"

# The store's storage on its own: chunks from the regions and the heap.
(cd "$WORK" && timeout 60 wine "$MINGW_BUILD/bin/chunks_test.exe" --gtest_brief=1 >"$WORK/chunks_test.log" 2>&1) ||
  fail "chunks_test.exe under Wine: $(tail -20 "$WORK/chunks_test.log")"

# A UTF-16 selection answered in the ANSI code page: each character that the
# code page cannot hold is one "?", a surrogate pair as much as a lone half.
dir=$(new_case astral "$ROOT/tests/fixtures/windows/astral-utf16.txt" "")
run_win "$dir/win" 2 || fail "q512.exe 2 on astral-utf16.txt exited with $?"
grep -aq '"a?bc?d???'$'\r''$' "$dir/win/JWC_TEMP.TXT" ||
  fail "astral-utf16.txt joined as $(grep -a '^ch' "$dir/win/JWC_TEMP.TXT" | tr -d '\r'), not a?bc?d???"

# A minimised run writes the normal placement, not the minimised one.
dir=$(new_case minimised "$ROOT/samples/JWC_TEMP.TXT" "$(settings minimised 130 70 0 x)")
run_win "$dir/win" 1 || fail "q512.exe 1 exited with $?"
settings_are "minimised mode 1" "$dir/win/q512.dat" 130 70 0 x

# No exchange file: "hq", as on POSIX.
dir=$(new_case missing - "")
run_win "$dir/win" 1 || fail "q512.exe 1 without input exited with $?"
run_posix "$dir/posix" 1 || fail "q512 1 without input exited with $?"
same_file "exchange file without input" "$dir/win/JWC_TEMP.TXT" "$dir/posix/JWC_TEMP.TXT"
grep -q '^hq' "$dir/win/JWC_TEMP.TXT" || fail "no hq without input"

# A comma as decimal separator: the numbers written take it, the texts and
# everything else stay as the POSIX build writes them with a point.
dir=$(new_case comma "$ROOT/samples/JWC_TEMP.TXT" "")
(RUN_LOCALE=de_DE.UTF-8 && run_win "$dir/win" 1 && run_posix "$dir/posix" 1)
LC_ALL=C perl -pe 's/^([^"]*)/(my $n = $1) =~ s{(\d)\.(\d)}{$1,$2}g; $n/e' "$dir/posix/JWC_TEMP.TXT" >"$dir/expected.txt"
cmp -s "$dir/expected.txt" "$dir/posix/JWC_TEMP.TXT" && fail "the comma case has no decimal numbers"
same_file "exchange file with a comma" "$dir/win/JWC_TEMP.TXT" "$dir/expected.txt"

# wait_exit PID SECONDS : true when the process ended in time; kills it if not.
wait_exit() {
  for _ in $(seq $(($2 * 10))); do
    kill -0 "$1" 2>/dev/null || { wait "$1" 2>/dev/null || true; return 0; }
    sleep 0.1
  done
  kill "$1" 2>/dev/null
  return 1
}

# --- Any other parameter, a request for help included (the host's call never
# shows a message): minimised until closed; nothing written but the settings,
# at the normal placement.
for param in 01 --help; do
  dir=$(new_case "other$param" "$ROOT/samples/JWC_TEMP.TXT" "$(settings "other$param" 70 60 1 y)")
  (cd "$dir/win" && exec env LC_ALL="$RUN_LOCALE" wine q512.exe "$param" >/dev/null 2>&1) &
  pid=$!
  sleep 3
  if kill -0 "$pid" 2>/dev/null; then
    wine taskkill /im q512.exe >/dev/null 2>&1
  else
    fail "q512.exe $param ended by itself"
  fi
  wait_exit "$pid" 15 || fail "q512.exe $param did not end on WM_CLOSE"
  cmp -s "$dir/win/JWC_TEMP.TXT" "$ROOT/samples/JWC_TEMP.TXT" || fail "q512.exe $param changed the exchange file"
  settings_are "q512.exe $param" "$dir/win/q512.dat" 70 60 1 y
done

# --- Mode "3": the dialog, driven by keyboard as a person would.
# open_dialog DIR : starts the dialog, waits for its window (at most 15 s) and
# gives it the keyboard. Sets DIALOG_PID and DIALOG_WINDOW.
open_dialog() {
  (cd "$1" && exec env LC_ALL="$RUN_LOCALE" wine q512.exe 3 >/dev/null 2>&1) &
  DIALOG_PID=$!
  DIALOG_WINDOW=""
  for _ in $(seq 150); do
    DIALOG_WINDOW=$(xdotool search --onlyvisible --name '^q512' 2>/dev/null | head -1 || true)
    [ -n "$DIALOG_WINDOW" ] && break
    kill -0 "$DIALOG_PID" 2>/dev/null || break
    sleep 0.1
  done
  if [ -z "$DIALOG_WINDOW" ]; then
    # Wine does not map a window that lies wholly outside the screen.
    local hidden=""
    xdotool search --name '^q512' >/dev/null 2>&1 && hidden=" (its window is there, but not on the screen)"
    kill "$DIALOG_PID" 2>/dev/null
    die "the dialog did not appear within 15 s$hidden"
  fi
  sleep 0.5  # let it paint and take the focus
  timeout 5 xdotool windowfocus --sync "$DIALOG_WINDOW" || fail "the dialog did not take the keyboard"
}
keys() {
  for key in "$@"; do
    xdotool key "$key"
    sleep 0.2
  done
}

SEEDED=$(settings seeded 140 100 0 $' \xE3\x83\xBB ')
dir=$(new_case dialog "$ROOT/samples/JWC_TEMP.TXT" "$SEEDED")
open_dialog "$dir/win"
# Without a window manager the X window is the client area, placed below the
# title bar and inside the border that Windows puts around it.
eval "$(xdotool getwindowgeometry --shell "$DIALOG_WINDOW")"
[ "$WIDTH" = 265 ] && [ "$HEIGHT" = 184 ] || fail "client area ${WIDTH}x$HEIGHT, designed 265x184"
[ "$X" -ge 140 ] && [ "$X" -le 150 ] && [ "$Y" -ge 100 ] && [ "$Y" -le 140 ] ||
  fail "client area at $X,$Y for a window at 140,100"
FRAME_X=$((X - 140)) FRAME_Y=$((Y - 100))  # border and title bar
SHOT="$MINGW_BUILD/q512-dialog.png"
import -window root -crop "${WIDTH}x$HEIGHT+$X+$Y" +repage "$SHOT"
# The form's light green, seen on both panels beside their controls.
for point in 4,60 250,163; do
  colour=$(convert "$SHOT" -format "%[pixel:p{$point}]" info:)
  case "$colour" in
    "srgb(192,220,192)" | "rgb(192,220,192)") ;;
    *) fail "colour at $point is $colour, not the form's light green" ;;
  esac
done
# A separator typed over the one shown (only four characters arrive), back
# to the radio group by its access key, the vertical item, Enter for OK.
keys Tab
xdotool type --delay 60 "ab-cdef"
keys alt+a Down Return
wait_exit "$DIALOG_PID" 10 || fail "Enter did not close the dialog"
settings_are "after OK" "$dir/win/q512.dat" 140 100 1 ab-c
cmp -s "$dir/win/JWC_TEMP.TXT" "$ROOT/samples/JWC_TEMP.TXT" || fail "mode 3 changed the exchange file"

# The controls show the settings: order 7 as the second item, a separator
# longer than four characters whole; OK takes what they show, and the place
# the window was moved to.
dir=$(new_case dialog-shown "$ROOT/samples/JWC_TEMP.TXT" "$(settings shown 140 100 7 abcdef)")
open_dialog "$dir/win"
timeout 5 xdotool windowmove --sync "$DIALOG_WINDOW" $((300 + FRAME_X)) $((200 + FRAME_Y)) || fail "cannot move the dialog"
sleep 0.5
keys Return
wait_exit "$DIALOG_PID" 10 || fail "Enter did not close the dialog"
settings_are "OK on the settings shown, window moved" "$dir/win/q512.dat" 300 200 1 abcdef

# The default button is what Enter presses, and it shows the default frame:
# the focused push button, else OK. In Wine's theme the frame is a line of
# one pixel, blue around the default button and grey around the other; it is
# read at the middle of each button's top and left edges (Panel2 starts 143
# pixels down the client area; OK is at 4,4 and 85 x 35 in it, Cancel at 100,4
# and 130 x 35).
DEFAULT_FRAME="rgb(48,150,250)"
PLAIN_FRAME="rgb(174,174,174)"
# frame_is STEP BUTTON COLOUR POINT... : the last screenshot shows the colour
# at each point.
frame_is() {
  local step=$1 button=$2 expected=$3 point colour
  shift 3
  for point in "$@"; do
    colour=$(convert "$WORK/frames.png" -format "%[pixel:p{$point}]" info:)
    [ "${colour#s}" = "$expected" ] || fail "$step: the frame of $button at $point is $colour, expected $expected"
  done
}
# frames_are STEP OK-FRAME CANCEL-FRAME : the frames in a screenshot taken now.
frames_are() {
  import -window root -crop "${WIDTH}x$HEIGHT+$X+$Y" +repage "$WORK/frames.png"
  frame_is "$1" OK "$2" 46,147 4,164
  frame_is "$1" Cancel "$3" 165,147 100,164
}
dir=$(new_case default-button "$ROOT/samples/JWC_TEMP.TXT" "$SEEDED")
open_dialog "$dir/win"
eval "$(xdotool getwindowgeometry --shell "$DIALOG_WINDOW")"
frames_are "at the start" "$DEFAULT_FRAME" "$PLAIN_FRAME"
keys Tab
frames_are "Tab on to the separator" "$DEFAULT_FRAME" "$PLAIN_FRAME"
keys Tab Tab
frames_are "Tab on to Cancel" "$PLAIN_FRAME" "$DEFAULT_FRAME"
keys alt+a
frames_are "Alt+A back to the order" "$DEFAULT_FRAME" "$PLAIN_FRAME"
keys Down Return
wait_exit "$DIALOG_PID" 10 || fail "Enter did not close the dialog"
settings_are "Enter with the focus on the order (OK)" "$dir/win/q512.dat" 140 100 1 $'\xE3\x83\xBB'
# Tab round to the order and back: Enter on the framed Cancel is Cancel, and
# the vertical item chosen is not saved.
dir=$(new_case default-cancel "$ROOT/samples/JWC_TEMP.TXT" "$SEEDED")
open_dialog "$dir/win"
eval "$(xdotool getwindowgeometry --shell "$DIALOG_WINDOW")"
keys Down Tab Tab Tab Tab
frames_are "Tab round to the order" "$DEFAULT_FRAME" "$PLAIN_FRAME"
keys shift+Tab
frames_are "Shift+Tab back to Cancel" "$PLAIN_FRAME" "$DEFAULT_FRAME"
keys Return
wait_exit "$DIALOG_PID" 10 || fail "Enter did not close the dialog"
settings_are "Enter with the focus on Cancel" "$dir/win/q512.dat" 140 100 0 $'\xE3\x83\xBB'

# A saved place that leaves any of the window off the screen (left by a larger
# screen or a monitor that is gone) opens wholly on the screen, moved as little
# as it takes, and that is the place saved; a place that shows all of the
# window is kept. The screen has no taskbar: its work area is the whole
# 1024 x 768. The outer window has a border as wide as the left one on the
# right and below.
for place in "100 100" "900 700" "3000 2000" "-100 300" "500 -50" "2147483377 100" "-2147483648 -2147483648"; do
  read -r left top <<<"$place"
  dir=$(new_case "place-$left-$top" "$ROOT/samples/JWC_TEMP.TXT" "$(settings "place-$left-$top" "$left" "$top" 0 x)")
  open_dialog "$dir/win"
  eval "$(xdotool getwindowgeometry --shell "$DIALOG_WINDOW")"
  outerWidth=$((WIDTH + 2 * FRAME_X)) outerHeight=$((HEIGHT + FRAME_Y + FRAME_X))
  shownLeft=$((X - FRAME_X)) shownTop=$((Y - FRAME_Y))
  [ "$shownLeft" -ge 0 ] && [ "$shownTop" -ge 0 ] && [ $((shownLeft + outerWidth)) -le 1024 ] &&
    [ $((shownTop + outerHeight)) -le 768 ] ||
    fail "a window saved at $left,$top shows at $shownLeft,$shownTop, ${outerWidth}x$outerHeight: not wholly on the screen"
  # The least move: each edge only as far as the screen's edge.
  expectedLeft=$((left < 0 ? 0 : left > 1024 - outerWidth ? 1024 - outerWidth : left))
  expectedTop=$((top < 0 ? 0 : top > 768 - outerHeight ? 768 - outerHeight : top))
  [ "$shownLeft $shownTop" = "$expectedLeft $expectedTop" ] ||
    fail "a window saved at $left,$top shows at $shownLeft,$shownTop, expected $expectedLeft,$expectedTop"
  keys Return
  wait_exit "$DIALOG_PID" 10 || fail "Enter did not close the dialog"
  settings_are "closed at $shownLeft,$shownTop after opening at $left,$top" "$dir/win/q512.dat" "$shownLeft" \
    "$shownTop" 0 x
done

# The separator box shows four full-width characters whole: typed, the box
# does not scroll its first one out of view, so once the focus has left it
# (no caret, no selection) it looks exactly as when the dialog opens with that
# separator, which the box shows from its first character; and it shows them
# (it differs from the empty box). Edit1 is at 184,96, 73 x 21, in Panel1,
# which starts at the client area's top left.
EDIT_BOX="73x21+184+96"
# edit_box NAME : a screenshot of the separator box, now.
edit_box() {
  import -window root -crop "${WIDTH}x$HEIGHT+$X+$Y" +repage "$WORK/dialog.png"
  convert "$WORK/dialog.png" -crop "$EDIT_BOX" +repage "$WORK/$1.png"
}
same_image() { [ "$(compare -metric AE "$WORK/$1.png" "$WORK/$2.png" null: 2>&1)" = 0 ]; }
FULL_WIDTH=$'\xE3\x83\xBC\xE3\x83\xBB\xEF\xBC\x9D\xEF\xBC\x8A'  # ー・＝＊
dir=$(new_case separator-shown "$ROOT/samples/JWC_TEMP.TXT" "$(settings separator-shown 140 100 0 "$FULL_WIDTH")")
open_dialog "$dir/win"
eval "$(xdotool getwindowgeometry --shell "$DIALOG_WINDOW")"
edit_box shown
keys Return
wait_exit "$DIALOG_PID" 10 || fail "Enter did not close the dialog"
dir=$(new_case separator-typed "$ROOT/samples/JWC_TEMP.TXT" "$(settings separator-typed 140 100 0 "")")
open_dialog "$dir/win"
eval "$(xdotool getwindowgeometry --shell "$DIALOG_WINDOW")"
edit_box empty
keys Tab
xdotool type --delay 100 "$FULL_WIDTH"
keys Tab
edit_box typed
cp "$WORK/dialog.png" "$MINGW_BUILD/q512-separator.png"
keys Return
wait_exit "$DIALOG_PID" 10 || fail "Enter did not close the dialog"
settings_are "four full-width characters typed" "$dir/win/q512.dat" 140 100 0 "$FULL_WIDTH"
same_image typed empty && fail "the separator box shows nothing of the four full-width characters typed"
same_image typed shown ||
  fail "the separator box scrolled while four full-width characters were typed (see $MINGW_BUILD/q512-separator.png)"

# Esc (Cancel), Cancel's access key and the close command of the system menu
# (what the close box sends) keep the values read at show, whatever the
# controls hold.
for closer in Escape alt+n alt+F4; do
  dir=$(new_case "dialog-$closer" "$ROOT/samples/JWC_TEMP.TXT" "$SEEDED")
  open_dialog "$dir/win"
  keys Down Tab
  xdotool type --delay 60 "zz"
  keys "$closer"
  wait_exit "$DIALOG_PID" 10 || fail "$closer did not close the dialog"
  settings_are "after $closer" "$dir/win/q512.dat" 140 100 0 $'\xE3\x83\xBB'
done

[ "$FAILS" -eq 0 ] || die "$FAILS Windows check(s) failed"
echo "Windows program under Wine: all checks passed (screenshots: $SHOT, $MINGW_BUILD/q512-separator.png)"
