#!/usr/bin/env bash
# Starts the real program under a virtual X server with a window manager and checks what the
# window system sees: the splash card, the hidden main window, the hand-over and the exit code.
#   smoke_splash.sh VIEWER OUTPUT_DIR [DPI] [close-splash]
# DPI is the desktop's font resolution (Xft.dpi); 144 means a scale factor of 1.5. With
# "close-splash" the user closes the splash during its progress: the main window must come at once.
# Leaves OUTPUT_DIR/splash.png (the screen in mid-progress) and the program's log.
set -euo pipefail

viewer=$1
out=${2:-.}
dpi=${3:-96}
mode=${4:-}
mkdir -p "$out"
for tool in Xvfb openbox xprop xwininfo xdotool wmctrl xrdb bc; do
  command -v "$tool" >/dev/null || { echo "smoke: $tool is missing (run scripts/setup)"; exit 1; }
done

source "$(dirname "$0")/../support/x_session.sh"

start_x_session 2560 1440
printf 'Xft.dpi: %s\n' "$dpi" | xrdb -nocpp -merge -
scale=$(echo "scale=4; $dpi / 96" | bc)
# Expected geometry of a centred window of logical size W x H: "WxH+X+Y" in pixels.
centred() {
  local w h
  w=$(printf '%.0f' "$(echo "$1 * $scale" | bc)")
  h=$(printf '%.0f' "$(echo "$2 * $scale" | bc)")
  echo "${w}x${h}+$(((screen_w - w) / 2))+$(((screen_h - h) / 2))"
}
px() { printf '%.0f' "$(echo "$1 * $scale" | bc)"; }
start_window_manager

# The leak checker is left to the unit tests: the GL and bus libraries that SDL loads and unloads
# keep a few blocks for the process's lifetime that cannot be told apart by name.
start=$(now)
ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 "$viewer" </dev/null >"$out/viewer.log" 2>&1 &
viewer_pid=$!
pids+=($viewer_pid)

geometry() { xwininfo -id "$1" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4} /Width/{w=$2} /Height/{h=$2} END{print w "x" h "+" x "+" y}'; }
mapped() { xwininfo -id "$1" | grep -q "Map State: IsViewable"; }
window_of_size() {
  local id
  for id in $(xdotool search --all --pid "$viewer_pid" 2>/dev/null); do
    xwininfo -id "$id" 2>/dev/null | grep -q "Width: $1\$" && { echo "$id"; return 0; }
  done
  return 1
}

wait_for 30 window_of_size "$(px 480)" || fail "no splash window"
splash=$(window_of_size "$(px 480)")
wait_for 10 mapped "$splash" || fail "splash not shown"
splash_seen=$(now)
main=$(window_of_size "$(px 1280)") || fail "no main window next to the splash"

[[ $(geometry "$splash") == "$(centred 480 320)" ]] || fail "splash geometry $(geometry "$splash")"
state=$(xprop -id "$splash" _NET_WM_STATE)
[[ $state == *_NET_WM_STATE_ABOVE* ]] || fail "splash not on top: $state"
[[ $state == *_NET_WM_STATE_SKIP_TASKBAR* ]] || fail "splash has a taskbar button: $state"
xwininfo -id "$main" | grep -q "Map State: IsUnMapped" || fail "main shown before the hand-over"

if [[ $mode == close-splash ]]; then
  sleep 0.5
  wmctrl -i -c "$splash"
  wait_for 2 mapped "$main" || fail "main not shown when the splash was closed"
  wait_for 5 sh -c "[ \"\$(xdotool getwindowfocus)\" = $main ]" || fail "main not focused"
  # The progress still running out must not disturb the main window.
  sleep 3.5
  mapped "$main" || fail "main hidden again"
  close_and_expect_clean_exit "$main" "$viewer_pid"
  exit 0
fi

# Mid-progress: the main window is still hidden, and the screen as the user sees it (checked
# first: a screenshot of the whole screen can take seconds on a busy machine).
sleep 1.2
xwininfo -id "$main" | grep -q "Map State: IsUnMapped" || fail "main shown during the progress"
if command -v import >/dev/null; then import -window root "$out/splash.png" || true; fi

wait_for 15 mapped "$main" || fail "main never shown"
shown_after=$(elapsed "$start")
shown_after_splash=$(elapsed "$splash_seen")
echo "smoke: main shown ${shown_after}s after start, ${shown_after_splash}s after the splash appeared"
(($(echo "$shown_after >= 3.2" | bc))) || fail "hand-over after ${shown_after}s: earlier than 3.2 s"
(($(echo "$shown_after_splash < 9" | bc))) || fail "hand-over took ${shown_after_splash}s"

[[ $(geometry "$main") == "$(centred 1280 800)" ]] || fail "main geometry $(geometry "$main")"
xprop -id "$main" WM_NORMAL_HINTS | grep -q "minimum size: $(px 800) by $(px 600)" ||
  fail "main minimum size: $(xprop -id "$main" WM_NORMAL_HINTS)"
wait_for 5 sh -c "[ \"\$(xdotool getwindowfocus)\" = $main ]" || fail "main not focused"
wait_for 5 sh -c "! xwininfo -id $splash" || fail "splash still there"

close_and_expect_clean_exit "$main" "$viewer_pid"
