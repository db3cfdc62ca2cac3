#!/usr/bin/env bash
# How long the real program takes to show a hover while its 3D view has work of its own: the
# pointer moves onto the title bar's minimise button and `hover_answer` times until the window's pixels
# there change. Each scenario runs in a fresh program on a private X server (1280 x 800, the
# window filling it):
#   anchor          no model (the same answer with no 3D work: the ratio's denominator)
#   MODEL idle      the model loaded, nothing moving
#   MODEL orbit     auto-rotation on (R): a new 3D frame wanted all the time
#   MODEL clip      the first clip playing (Space), for models with clips
#   hover_latency.sh VIEWER HOVER_ANSWER [COUNT] [MODEL...]
# MODEL defaults to DamagedHelmet, ChessBoardDraco, the corpus's heaviest by triangles (from
# MANIFEST.tsv) and Mannequiny (skinned, with clips). Prints hover_answer's lines and, per
# scenario, its p95 over the anchor's.
set -euo pipefail

viewer=$(realpath "$1") answer=$(realpath "$2") count=${3:-40}
shift $(($# < 3 ? $# : 3))
corpus=$(realpath "$(dirname "$0")/../../shared/corpus")
models=("$@")
if ((${#models[@]} == 0)); then
  heaviest=$(awk -F'\t' '$2 == "good" && $8 ~ /^[0-9]+$/ { print $8 "\t" $1 }' "$corpus/MANIFEST.tsv" |
    sort -n | tail -1 | cut -f2)
  models=(models/DamagedHelmet.glb models/ChessBoardDraco.glb "$heaviest" models/Mannequiny.glb)
  mapfile -t models < <(printf '%s\n' "${models[@]}" | awk '!seen[$0]++')
fi
out=$(mktemp -d)
source "$(dirname "$0")/../tests/support/x_session.sh"
need_tools Xvfb openbox xdotool xwininfo xprop

# The title bar's minimise button (window pixels at 100 %: it lights up under the pointer, with
# or without a model) and a quiet place off it, on the title bar.
on_x=${HOVER_ON_X:-1173} on_y=${HOVER_ON_Y:-18} off_x=${HOVER_OFF_X:-640} off_y=${HOVER_OFF_Y:-18}
declare -A p95s

# scenario LABEL MODEL KEYS: one program, its answers.
scenario() {
  local label=$1 model=$2 keys=$3
  start_x_session 1280 800
  start_window_manager
  if [[ -n $model ]]; then
    start_viewer "$viewer" "$corpus/$model"
    wait_for_loaded "$corpus/$model" 120
  else
    start_viewer "$viewer"
    wait_for 60 main_window || fail "the main window never showed"
    main=$(main_window)
  fi
  xdotool windowsize --sync "$main" 1280 800 windowmove --sync "$main" 0 0
  xdotool mousemove 640 500
  # The model's first frame and the layout settle.
  sleep 8
  for k in $keys; do
    xdotool key --window "$main" "$k"
    sleep 0.5
  done
  sleep 2
  local line
  "$answer" "$on_x" "$on_y" "$off_x" "$off_y" "$count" 14 8 "$label" | tee "$out/answers"
  line=$(tail -1 "$out/answers")
  p95s[$label]=$(sed -E 's/.*p95 ([0-9.]+) ms.*/\1/' <<<"$line")
  grep -E "Drew the frame" "$out/viewer.log" | tail -2 || true
  kill "$viewer_pid" 2>/dev/null || true
  wait "$viewer_pid" 2>/dev/null || true
  cleanup
  pids=()
  displayfile=$(mktemp)
}

scenario anchor "" ""
for m in "${models[@]}"; do
  name=$(basename "$m" .glb)
  scenario "$name-idle" "$m" ""
  scenario "$name-orbit" "$m" "r"
  if [[ $name == Mannequiny || $name == Fox ]]; then
    scenario "$name-clip" "$m" "space"
  fi
done

echo "p95 over the anchor's (${p95s[anchor]} ms):"
for label in "${!p95s[@]}"; do
  [[ $label == anchor ]] && continue
  printf '  %-28s %8.1f ms  %6.2f x\n' "$label" "${p95s[$label]}" \
    "$(echo "${p95s[$label]} / ${p95s[anchor]}" | bc -l)"
done | sort
rm -rf "$out"
