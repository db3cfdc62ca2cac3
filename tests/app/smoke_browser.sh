#!/usr/bin/env bash
# Opens a model on a desktop without any file chooser: no portal (no session bus), no zenity, no
# kdialog on PATH. Ctrl+O must open the built-in browser (and say so in the log); a path typed
# over the list goes to the path field and Enter shows that folder; a click and Enter open a
# folder, Backspace goes up, Enter opens the folder under the cursor again, typing a name moves
# to it and Enter opens the model, which loads. The browser is also shot at 800 x 600.
#   smoke_browser.sh VIEWER MODEL OUTPUT_DIR
# Leaves OUTPUT_DIR/{browser-1280,browser-800,loaded}.png and the program's log.
set -euo pipefail

viewer=$1 model=$2 out=$3
mkdir -p "$out"
source "$(dirname "$0")/../support/x_session.sh"
need_tools Xvfb openbox xprop xwininfo xdotool wmctrl bc import convert
start_x_session 1600 1000
start_window_manager

# A PATH with none of the desktop's choosers, and no session bus to reach a portal on.
mkdir -p "$out/empty-bin"
unset DBUS_SESSION_BUS_ADDRESS
PATH="$out/empty-bin" start_viewer "$viewer"
wait_for 30 main_window || fail "the main window never showed"
main=$(main_window)
read -r x y < <(xwininfo -id "$main" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4} END{print x, y}')
shot() { sleep "${3:-0.6}"; import -window root -crop "$2"+"$x"+"$y" +repage "$out/$1.png"; }
# pixels SHOT GEOMETRY COLOUR: how many pixels of that part of the shot are within 12 % of COLOUR.
pixels() {
  convert "$out/$1.png" -crop "$2" +repage -fuzz 12% -fill black +opaque "$3" -fill white -opaque "$3" \
    -format '%[fx:int(mean*w*h)]' info:
}
logged() { grep -c "$1" "$out/viewer.log" || true; }

# The browser's card (760 x 540) is centred in the 1280 x 800 window; its rows start under the
# header, the path row and the column captions, 28 px apart.
row_y() { echo $((y + 130 + 48 + 12 + 32 + 12 + 25 + 28 * $1 + 14)); }
row_x=$((x + 640))

xdotool windowactivate --sync "$main" 2>/dev/null || wmctrl -i -a "$main"
sleep 1
xdotool key ctrl+o
wait_for 20 grep -q "File chooser: built-in (no desktop file chooser answered)" "$out/viewer.log" ||
  fail "Ctrl+O did not open the built-in browser"
# The card's accent Open button shows at its bottom right.
browser_shown() { shot browser-1280 1280x800 0.3; (($(pixels browser-1280 200x60+820+610 '#6366f1') > 300)); }
wait_for 20 browser_shown || fail "the browser does not show"

models=$(dirname "$model")
corpus=$(dirname "$models")
# A path typed over the list goes to the path field; Enter shows that folder.
xdotool type --delay 40 "$corpus"
xdotool key Return
sleep 1
# The model's folder among its parent's folders (the browser lists folders first, by name
# without regard to case, hidden ones left out). A click selects it and Enter opens it (the
# double click is left to the unit tests: a virtual server under load spaces two clicks by more
# than a double click's time).
row=$(find "$corpus" -mindepth 1 -maxdepth 1 -type d ! -name '.*' -printf '%f\n' | sort -f |
  grep -nx "$(basename "$models")" | cut -d: -f1)
xdotool mousemove "$row_x" "$(row_y $((row - 1)))" click 1
sleep 1
xdotool key Return
sleep 1
# Backspace goes up, with the cursor on the folder we came from; Enter opens it again.
xdotool key BackSpace
sleep 0.5
xdotool key Return
sleep 0.5
# Type-ahead to the model, then Enter opens it.
name=$(basename "$model")
xdotool type --delay 60 "${name%.*}"
sleep 0.3
xdotool key Return
wait_for 60 grep -q "Loaded $name" "$out/viewer.log" || fail "the model chosen in the browser was not loaded"
shot loaded 1280x800 1
[[ $(logged "File chooser: built-in") == 1 ]] || fail "the browser opened more than once"

# The same browser in a small window: it fits.
xdotool windowsize "$main" 800 600
sleep 1
xdotool key ctrl+o
wait_for 20 sh -c "[ \$(grep -c 'File chooser: built-in' '$out/viewer.log') -ge 2 ]" ||
  fail "Ctrl+O did not open the browser again"
small_shown() { shot browser-800 800x600 0.5; (($(pixels browser-800 240x80+540+500 '#6366f1') > 300)); }
wait_for 20 small_shown || fail "the browser's buttons are not inside the 800 x 600 window"
xdotool key Escape
sleep 0.5

close_and_expect_clean_exit "$main" "$viewer_pid"
