#!/usr/bin/env bash
# Starts the real program under a virtual X server and uses the 3D view as a person would: drops
# a model on the main window, orbits with the mouse, toggles the grid, plays the first clip,
# switches the view mode and the preset through the store, then closes the window.
# Each step must change what the window shows.
#   smoke_viewport.sh VIEWER XDND_DROP MODEL OUTPUT_DIR
# Leaves OUTPUT_DIR/{empty,loaded,orbited,nogrid}.png and the program's log.
set -euo pipefail

viewer=$1 drop=$2 model=$3 out=$4
mkdir -p "$out"
for tool in Xvfb openbox xprop xwininfo xdotool wmctrl bc import compare; do
  command -v "$tool" >/dev/null || { echo "smoke: $tool is missing (run scripts/setup)"; exit 1; }
done
source "$(dirname "$0")/../support/x_session.sh"
start_x_session 1600 1000
start_window_manager

ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 "$viewer" </dev/null >"$out/viewer.log" 2>&1 &
viewer_pid=$!
pids+=($viewer_pid)

main_window() { shown_window_of_width "$viewer_pid" 1280; }
wait_for 30 main_window || fail "the main window never showed"
main=$(main_window)
read -r x y < <(xwininfo -id "$main" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4} END{print x, y}')
cx=$((x + 640)) cy=$((y + 400))

shot() { sleep "${2:-0.6}"; import -window "$main" "$out/$1.png"; }
# differs A B [PIXELS]: more than PIXELS (default 1 % of the window) changed between two shots.
differs() {
  local n
  n=$(compare -metric AE -fuzz 2% "$out/$1.png" "$out/$2.png" null: 2>&1 || true)
  n=${n%% *}
  echo "smoke: $1 -> $2: $n pixels differ"
  (($(printf '%.0f' "$n") > ${3:-10240}))
}

shot empty 1
"$drop" "$main" "$cx" "$cy" "$model" || fail "the drop did not go through"
wait_for 30 grep -q "Loaded $(basename "$model")" "$out/viewer.log" || fail "the dropped model was not loaded"
shot loaded
differs empty loaded || fail "the model does not show"

xdotool mousemove "$cx" "$cy" mousedown 1
for dx in 40 80 120 160 200; do xdotool mousemove $((cx + dx)) "$cy"; sleep 0.05; done
xdotool mouseup 1
shot orbited 2
differs loaded orbited || fail "dragging did not orbit the camera"

xdotool key g
shot nogrid
# The grid is thin lines in the viewport region between the panels: fewer pixels than a model.
differs orbited nogrid 3000 || fail "G did not toggle the grid"

# Space plays the first clip: the fox moves from one shot to the next.
xdotool key space
shot playing 0.3
shot later 0.7
differs playing later 300 || fail "Space did not play the animation"

# Display settings go through the store: 2 picks the "wireframe" view mode, P the next preset.
xdotool key space
xdotool key 2
shot normals
differs later normals || fail "2 did not switch to the wireframe view"
xdotool key p
shot studio
differs normals studio || fail "P did not change the background"

# T makes the background transparent: the window's own background colour shows behind the model
# (sampled in the viewport's top-left corner, right of the inspector and under the menu bar).
xdotool key t
shot transparent
corner=$(convert "$out/transparent.png" -format '%[fx:int(255*p{310,72}.r)],%[fx:int(255*p{310,72}.g)],%[fx:int(255*p{310,72}.b)]' info:)
[[ $corner == 9,9,11 ]] || fail "transparent background shows $corner, not the window's #09090b"

settings=$XDG_CONFIG_HOME/ombrix-viewer/ombrix-viewer-v5
test -s "$settings" || fail "no settings record was written"
grep -q '"preset":"studio"' "$settings" || fail "the preset was not kept: $(cat "$settings")"

close_and_expect_clean_exit "$main" "$viewer_pid"
