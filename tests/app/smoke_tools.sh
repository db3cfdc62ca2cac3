#!/usr/bin/env bash
# Starts the real program under a virtual X server with a model and uses the Tools tab: saves
# the view as a bookmark (kept with its thumbnail in the settings record), turns to the right
# view with the numeric keypad, applies the bookmark and expects the view back, then captures
# an 800 x 600 screenshot into the download folder.
#   smoke_tools.sh VIEWER MODEL OUTPUT_DIR
# Leaves OUTPUT_DIR/{saved,away,back}.png, the capture and the program's log.
set -euo pipefail

viewer=$1 model=$2 out=$3
mkdir -p "$out"
source "$(dirname "$0")/../support/x_session.sh"
need_tools Xvfb openbox xprop xwininfo xdotool wmctrl import convert compare identify
start_x_session 1600 1000
start_window_manager
# Without a configured download folder, files go to $HOME/Downloads.
export HOME="$out/home"
rm -rf "$HOME"
mkdir -p "$HOME"

start_viewer "$viewer" "$model"
wait_for_loaded "$model" 60
read -r wx wy < <(xwininfo -id "$main" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4} END{print x, y}')
# Presses are held for a moment: a loaded machine draws slowly, and a press and release inside
# one frame would be lost.
press() {
  xdotool mousemove $((wx + $1)) $((wy + $2))
  sleep 0.5
  xdotool mousedown 1
  sleep 0.3
  xdotool mouseup 1
  sleep 0.5
}
# The 3D view's middle, away from the panels, as OUTPUT_DIR/NAME-view.png.
shot() {
  import -window "$main" "$out/$1.png"
  convert "$out/$1.png" -crop 400x300+440+250 +repage "$out/$1-view.png"
}
differs() { compare -metric AE -fuzz 8% "$out/$1-view.png" "$out/$2-view.png" null: 2>&1 || true; }
# Waits until two shots a second apart show the same view.
settle() {
  shot "$1"
  for _ in $(seq 30); do
    sleep 1
    cp "$out/$1-view.png" "$out/previous-view.png"
    shot "$1"
    (($(differs "$1" previous) < 50)) && return 0
  done
  fail "the view never came to rest"
}

# The Tools tab is the right panel's first; "Save Current View" stands in its bookmarks group.
settle saved
press 1130 653
wait_for 20 grep -q '"name":"View 1"' "$out/config/ombrix-viewer/ombrix-viewer-v5" ||
  fail "no bookmark was saved"
grep -q '"thumbnail":"data:image/png;base64,' "$out/config/ombrix-viewer/ombrix-viewer-v5" ||
  fail "the bookmark has no thumbnail"

# Away to the right-hand view with the numeric keypad's 3 (held a moment, as presses are).
xdotool keydown KP_3
sleep 0.3
xdotool keyup KP_3
settle away
(($(differs saved away) > 2000)) || fail "the keypad's 3 did not turn the camera"

# The bookmark's apply button shows at the row's right end under the pointer. A virtual X
# server under load sometimes delivers a synthetic pointer move after the press that follows it,
# so an unanswered press is tried again (twice at most) before the step counts as failed.
for attempt in 1 2 3; do
  xdotool mousemove $((wx + 1100)) $((wy + 705))
  sleep 0.5
  press 1208 705
  settle back
  back=$(differs saved back)
  ((back < 500)) && break
  (($(differs away back) < 500)) || break
  echo "smoke: the apply press went unanswered (attempt $attempt); pressing again"
done
((back < 500)) || fail "applying the bookmark did not bring the view back ($back pixels differ)"

# An 800 x 600 capture: the width and height fields, then "Capture".
field() {
  press "$1" 308
  xdotool keydown ctrl keydown a
  sleep 0.4
  xdotool keyup a keyup ctrl
  sleep 0.3
  xdotool type --delay 200 "$2"
  sleep 0.5
}
field 1060 800
field 1200 600
press 1126 383
capture="$HOME/Downloads/$(basename "$model" .glb).png"
wait_for 60 test -s "$capture" || fail "no capture in the download folder"
sleep 1
[[ $(identify -format '%wx%h' "$capture") == 800x600 ]] ||
  fail "the capture is $(identify -format '%wx%h' "$capture"), not 800x600"
cp "$capture" "$out/capture.png"

close_and_expect_clean_exit "$main" "$viewer_pid"
