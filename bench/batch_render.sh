#!/usr/bin/env bash
# One batch against separate runs: ombrix-render renders the same 100 corpus files (the good
# models, taken in turn until there are 100) once as 100 processes and once as one
# `--out-dir` batch, at 256 x 256 as thumbnails are drawn. Both run with the caches warm (a
# first run fills them), so the difference is what a process start costs: OpenGL, the renderer's
# programs and lighting, and nothing overlapping the imports.
#   bench/batch_render.sh [OMBRIX_RENDER] [CORPUS] [COUNT] [JOBS]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
render=${1:-$here/build-release/tools/ombrix-render/ombrix-render}
corpus=${2:-$here/../shared/corpus}
count=${3:-100}
jobs=${4:-2}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset DISPLAY WAYLAND_DISPLAY

mapfile -t models < <(ls "$corpus"/models/*.glb)
files=()
for ((i = 0; i < count; i++)); do files+=("${models[i % ${#models[@]}]}"); done

now() { date +%s.%N; }
"$render" "${files[0]}" --out "$work/warm.png" --size 256 2>/dev/null

start=$(now)
separate_failed=0
for ((i = 0; i < count; i++)); do
  "$render" "${files[i]}" --out "$work/$i.png" --size 256 2>/dev/null || separate_failed=$((separate_failed + 1))
done
separate=$(echo "$(now) - $start" | bc)

start=$(now)
batch_failed=0
"$render" "${files[@]}" --out-dir "$work/batch" --size 256 --jobs "$jobs" 2>"$work/batch.log" ||
  batch_failed=$(grep -c ': failed: ' "$work/batch.log" || true)
batch=$(echo "$(now) - $start" | bc)

printf 'files                 %d (%d distinct models)\n' "$count" "${#models[@]}"
printf 'separate runs         %7.2f s  (%d failed)\n' "$separate" "$separate_failed"
printf 'one batch (--jobs %d)  %7.2f s  (%d failed)\n' "$jobs" "$batch" "$batch_failed"
printf 'ratio                 %7.2f x\n' "$(echo "$separate / $batch" | bc -l)"
