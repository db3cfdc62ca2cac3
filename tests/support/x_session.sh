# Sourced by the smoke tests: a private X server with a window manager, torn down on exit.
# Needs $out (a folder for logs) and, for fail(), writes the program's log from $out/viewer.log.
# After start_x_session SCREEN_W SCREEN_H: DISPLAY is set; pids holds what to stop.

pids=()
displayfile=$(mktemp)

# need_tools TOOL...: ends the run with a hint when a tool is missing.
need_tools() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "smoke: $tool is missing (run scripts/setup)"; exit 1; }
  done
}
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  rm -f "$displayfile"
}
trap cleanup EXIT

fail() {
  echo "smoke: FAIL: $*"
  echo "--- program log"; cat "$out/viewer.log" 2>/dev/null || true
  exit 1
}
now() { date +%s.%N; }
elapsed() { echo "$(now) - $1" | bc; }
# wait_for SECONDS COMMAND...: polls every 50 ms until the command succeeds.
wait_for() {
  local limit=$1; shift
  local start; start=$(now)
  until "$@" >/dev/null 2>&1; do
    (($(echo "$(elapsed "$start") > $limit" | bc))) && return 1
    sleep 0.05
  done
}

# window_shows WINDOW X Y R,G,B: the window shows that colour at (X, Y). A loaded machine may
# take seconds from a log line to the frame that shows it, so scripts wait on the picture.
window_shows() {
  [[ $(import -window "$1" png:- 2>/dev/null |
    convert - -format "%[fx:int(255*p{$2,$3}.r)],%[fx:int(255*p{$2,$3}.g)],%[fx:int(255*p{$2,$3}.b)]" info:) == "$4" ]]
}

start_x_session() {
  screen_w=$1 screen_h=$2
  # The server picks a free display number itself, so parallel runs cannot collide.
  Xvfb -displayfd 3 -screen 0 "${screen_w}x${screen_h}x24" -nolisten tcp -noreset 3>"$displayfile" \
    >"$out/xvfb.log" 2>&1 &
  pids+=($!)
  wait_for 20 test -s "$displayfile" || fail "Xvfb did not start"
  export DISPLAY=:$(head -n1 "$displayfile")
  unset WAYLAND_DISPLAY SDL_VIDEODRIVER
  # The program keeps its settings here, never in the user's own folder.
  export XDG_CONFIG_HOME="$out/config"
  rm -rf "$XDG_CONFIG_HOME"
}

start_window_manager() {
  openbox --sm-disable >"$out/openbox.log" 2>&1 &
  pids+=($!)
  wait_for 20 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' ||
    fail "openbox did not start"
}

# shown_window_of_width PID WIDTH: prints the id of the program's mapped window of that width.
shown_window_of_width() {
  local id
  for id in $(xdotool search --all --pid "$1" 2>/dev/null); do
    xwininfo -id "$id" 2>/dev/null | grep -q "Width: $2\$" &&
      xwininfo -id "$id" | grep -q "Map State: IsViewable" && { echo "$id"; return 0; }
  done
  return 1
}

# close_and_expect_clean_exit WINDOW PID: closes the window and expects the program to end with
# exit code 0.
close_and_expect_clean_exit() {
  wmctrl -i -c "$1"
  wait_for 20 sh -c "! kill -0 $2" || fail "the program did not end when the window closed"
  local code=0
  wait "$2" || code=$?
  [[ $code == 0 ]] || fail "exit code $code"
  echo "smoke: ok"
}

# start_viewer PROGRAM [ARG...]: the program under test in the background, its output in
# $out/viewer.log; sets viewer_pid.
start_viewer() {
  ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 "$@" </dev/null >"$out/viewer.log" 2>&1 &
  viewer_pid=$!
  pids+=($viewer_pid)
}
main_window() { shown_window_of_width "$viewer_pid" 1280; }

# wait_for_loaded MODEL SECONDS: waits for the main window (sets main) and for the model's
# "Loaded" line in the log.
wait_for_loaded() {
  wait_for "$2" main_window || fail "the main window never showed"
  main=$(main_window)
  wait_for "$2" grep -q "Loaded $(basename "$1")" "$out/viewer.log" || fail "the model was not loaded"
}
