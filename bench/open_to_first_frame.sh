#!/usr/bin/env bash
# Open-to-first-frame: the whole process of rendering one corpus model to a 1280 x 800 PNG, our
# ombrix-render (EGL surfaceless) against the anchor F3D (`f3d --output`, under Xvfb), timed by
# hyperfine in the same run, median of at least 5 runs each. Prints a row per model with both
# medians and their ratio; the target is ours at most half of F3D's time on every model.
#   bench/open_to_first_frame.sh OMBRIX_RENDER [MODELS_DIR] [RUNS]
set -euo pipefail
ours=$(realpath "$1")
models=${2:-$(dirname "$0")/../../shared/corpus/models}
runs=${3:-5}
for tool in f3d hyperfine Xvfb python3; do
  command -v "$tool" >/dev/null || { echo "missing $tool: run scripts/setup --bench"; exit 1; }
done
work=$(mktemp -d)
displayfile=$(mktemp)
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp -noreset 3>"$displayfile" >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; rm -rf "$work" "$displayfile"' EXIT
for _ in $(seq 100); do [ -s "$displayfile" ] && break; sleep 0.05; done
export DISPLAY=:$(head -n1 "$displayfile")

printf '%-34s %10s %10s %8s\n' model "ours (s)" "F3D (s)" ratio
for model in "$models"/*.glb; do
  name=$(basename "$model" .glb)
  # Both must draw the model; a file either one refuses is left out of the comparison.
  "$ours" "$model" --out "$work/o.png" --size 1280x800 >/dev/null 2>&1 || { echo "$name: ours cannot render it"; continue; }
  timeout 60 f3d --output="$work/f.png" --resolution=1280,800 "$model" >/dev/null 2>&1 || { echo "$name: F3D cannot render it"; continue; }
  hyperfine --runs "$runs" --warmup 1 --style none --export-json "$work/t.json" \
    "'$ours' '$model' --out '$work/o.png' --size 1280x800" \
    "f3d --output='$work/f.png' --resolution=1280,800 '$model'" >/dev/null 2>&1
  python3 - "$work/t.json" "$name" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))["results"]
ours, f3d = r[0]["median"], r[1]["median"]
print(f"{sys.argv[2]:<34} {ours:10.3f} {f3d:10.3f} {ours / f3d:8.2f}")
PY
done
