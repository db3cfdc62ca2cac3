#!/usr/bin/env bash
# Starts the real program under a virtual X server and uses the 3D view as a person would: sees
# the welcome screen, drops a model on the main window (through XDND, as a file manager does),
# sees the toolbar and the backend badge, orbits with the mouse, toggles the grid (the stored
# record follows), saves a screenshot to the download folder, plays the first clip, switches the
# view mode and the preset through the store, drops a text file and sees the error banner, has a
# drag source vanish mid-drop, then closes the window. Each step must change what the window shows.
#   smoke_viewport.sh VIEWER XDND_DROP MODEL OUTPUT_DIR
# Leaves OUTPUT_DIR/{welcome,loaded,orbited,nogrid,...}.png and the program's log.
set -euo pipefail

viewer=$1 drop=$2 model=$3 out=$4
mkdir -p "$out"
source "$(dirname "$0")/../support/x_session.sh"
need_tools Xvfb openbox xprop xwininfo xdotool wmctrl bc import compare
start_x_session 1600 1000
start_window_manager
export XDG_DOWNLOAD_DIR=$out/downloads
rm -rf "$XDG_DOWNLOAD_DIR"
mkdir -p "$XDG_DOWNLOAD_DIR"

start_viewer "$viewer"
wait_for 30 main_window || fail "the main window never showed"
main=$(main_window)
read -r x y < <(xwininfo -id "$main" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4} END{print x, y}')
cx=$((x + 640)) cy=$((y + 400))

shot() { sleep "${2:-0.6}"; import -window root -crop 1280x800+"$x"+"$y" +repage "$out/$1.png"; }
# pixels SHOT GEOMETRY COLOUR: how many pixels of that part of the shot are within 12 % of COLOUR.
pixels() {
  convert "$out/$1.png" -crop "$2" +repage -fuzz 12% -fill black +opaque "$3" -fill white -opaque "$3" \
    -format '%[fx:int(mean*w*h)]' info:
}
# differs A B [PIXELS]: more than PIXELS (default 1 % of the window) changed between two shots.
differs() {
  local n
  n=$(compare -metric AE -fuzz 2% "$out/$1.png" "$out/$2.png" null: 2>&1 || true)
  n=${n%% *}
  echo "smoke: $1 -> $2: $n pixels differ"
  (($(printf '%.0f' "$n") > ${3:-10240}))
}
# changes_from A B [PIXELS] [SECONDS]: shoots B until it differs from A. A loaded machine may
# take seconds from a key press to the frame that shows it (a new shader program is compiled on
# the CPU), so a fixed pause is never enough; only the last comparison is printed.
changes_from() {
  local limit=${4:-20} start
  start=$(now)
  while true; do
    shot "$2" 0.3
    differs "$1" "$2" "${3:-10240}" >"$out/.differs" && { cat "$out/.differs"; return 0; }
    (($(echo "$(elapsed "$start") > $limit" | bc))) && { cat "$out/.differs"; return 1; }
  done
}

# Without a model the welcome screen shows its title (white) and the fallback's neutral OpenGL
# pill (muted ink; only the preferred backend's pill is coloured).
welcome_shown() {
  shot welcome 0.5
  (($(pixels welcome 500x120+390+160 '#fafafa') > 200))
}
wait_for 20 welcome_shown || fail "no welcome screen"
# The pill rises in after the title.
pill_shown() {
  shot welcome 0.5
  (($(pixels welcome 200x40+540+265 '#5c5c66') > 60))
}
wait_for 10 pill_shown || fail "no backend pill on the welcome screen"
"$drop" "$main" "$cx" "$cy" "$model" || fail "the drop did not go through"
wait_for 30 grep -q "Loaded $(basename "$model")" "$out/viewer.log" || fail "the dropped model was not loaded"
changes_from welcome loaded || fail "the model does not show"
# The toolbar's Grid button is on (accent) and the badge's dot is amber; the badge sits at the
# viewport's bottom left, above the player bar when the model has clips. Both fade in.
toolbar_shown() { shot loaded 0.3; (($(pixels loaded 400x80+440+60 '#6366f1') > 20)); }
wait_for 20 toolbar_shown || fail "no toolbar over the model"
badge_shown() { shot loaded 0.3; (($(pixels loaded 200x140+300+650 '#f59e0b') > 5)); }
wait_for 20 badge_shown || fail "no backend badge"

xdotool mousemove "$cx" "$cy" mousedown 1
for dx in 40 80 120 160 200; do xdotool mousemove $((cx + dx)) "$cy"; sleep 0.05; done
xdotool mouseup 1
changes_from loaded orbited || fail "dragging did not orbit the camera"

xdotool key g
# The grid is thin lines in the viewport region between the panels: fewer pixels than a model.
changes_from orbited nogrid 3000 || fail "G did not toggle the grid"
settings=$XDG_CONFIG_HOME/ombrix-viewer/ombrix-viewer-v5
wait_for 10 grep -q '"showGrid":false' "$settings" || fail "the stored grid is not hidden: $(cat "$settings")"

# S saves the view as Fox.png in the download folder and says so.
xdotool key s
wait_for 10 test -s "$XDG_DOWNLOAD_DIR/Fox.png" || fail "S saved no Fox.png in $XDG_DOWNLOAD_DIR"

# Space plays the first clip: the fox moves from one shot to the next.
xdotool key space
shot playing 0.3
changes_from playing later 300 || fail "Space did not play the animation"

# Display settings go through the store: 2 picks the "wireframe" view mode, P the next preset.
xdotool key space
# The fox stands still once the pause has reached the screen.
still() { shot paused 0.3; shot paused2 0.3; ! differs paused paused2 0 >/dev/null; }
wait_for 20 still || fail "Space did not pause the animation"
xdotool key 2
changes_from paused normals || fail "2 did not switch to the wireframe view"
xdotool key p
changes_from normals studio || fail "P did not change the background"

# T makes the background transparent: the window's own background colour shows behind the model
# (sampled in the viewport's top-left corner, right of the inspector and under the menu bar).
xdotool key t
corner_colour() {
  shot transparent 0.3
  convert "$out/transparent.png" -format '%[fx:int(255*p{310,72}.r)],%[fx:int(255*p{310,72}.g)],%[fx:int(255*p{310,72}.b)]' info:
}
transparent_shown() { [[ $(corner_colour) == 9,9,11 ]]; }
wait_for 20 transparent_shown || fail "transparent background shows $(corner_colour), not the window's #09090b"

test -s "$settings" || fail "no settings record was written"
grep -q '"preset":"studio"' "$settings" || fail "the preset was not kept: $(cat "$settings")"

# A dropped text file is no model: the error banner (red) says why.
printf 'notes\n' >"$out/notes.txt"
"$drop" "$main" "$cx" "$cy" "$out/notes.txt" || fail "the text file's drop did not go through"
banner_shown() {
  shot banner 0.3
  (($(pixels banner 500x80+390+110 '#ef4444') > 30))
}
wait_for 20 banner_shown || fail "no error banner for a text file"

# A drag source that quits mid-drop (a file manager closed at the wrong moment) leaves the
# window's last answer without an addressee: the model still loads and the program runs on.
loads_before=$(grep -c "Loaded $(basename "$model")" "$out/viewer.log")
"$drop" --vanish "$main" "$cx" "$cy" "$model" || fail "the vanishing drop did not go through"
loaded_again() { (($(grep -c "Loaded $(basename "$model")" "$out/viewer.log") > loads_before)); }
wait_for 30 loaded_again || fail "the model dropped by a vanishing source was not loaded"
kill -0 "$viewer_pid" || fail "the program ended when the drag source vanished"

close_and_expect_clean_exit "$main" "$viewer_pid"
