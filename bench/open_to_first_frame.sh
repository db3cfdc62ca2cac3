#!/usr/bin/env bash
# Open-to-first-frame: the whole process of rendering one corpus model to a 1280 x 800 PNG, our
# ombrix-render (EGL surfaceless) against the anchor F3D (`f3d --output`, under Xvfb). The two
# programs take turns, ours then F3D's, RUNS times per model after one warm-up of each, so a
# change in the machine's load in the middle of a model's runs falls on both alike. Prints a row
# per model with both medians, of the wall time and of the process's CPU time (user + system, all
# threads, the driver's included), and their ratios; the target is ours at most half of F3D's
# time on every model.
#   bench/open_to_first_frame.sh OMBRIX_RENDER [MODELS_DIR] [RUNS]
set -euo pipefail
ours=$(realpath "$1")
models=${2:-$(dirname "$0")/../../shared/corpus/models}
runs=${3:-5}
for tool in f3d Xvfb python3; do
  command -v "$tool" >/dev/null || { echo "missing $tool: run scripts/setup --bench"; exit 1; }
done
[ -x /usr/bin/time ] || { echo "missing /usr/bin/time: run scripts/setup --bench"; exit 1; }
work=$(mktemp -d)
displayfile=$(mktemp)
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp -noreset 3>"$displayfile" >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; rm -rf "$work" "$displayfile"' EXIT
for _ in $(seq 100); do [ -s "$displayfile" ] && break; sleep 0.05; done
export DISPLAY=:$(head -n1 "$displayfile")

# timed FILE COMMAND...: appends "wall cpu" (seconds) of one run to FILE; a failed run is an error.
timed() {
  local file=$1; shift
  /usr/bin/time -f '%e %U %S' -o "$work/one" "$@" >/dev/null 2>&1
  awk '{printf "%s %.3f\n", $1, $2 + $3}' "$work/one" >>"$file"
}

echo "load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-32s %9s %9s %6s %9s %9s %6s\n' model "ours s" "F3D s" wall "ours cpu" "F3D cpu" cpu
for model in "$models"/*.glb; do
  name=$(basename "$model" .glb)
  ourCmd=("$ours" "$model" --out "$work/o.png" --size 1280x800)
  f3dCmd=(timeout 60 f3d --output="$work/f.png" --resolution=1280,800 "$model")
  # Both must draw the model; a file either one refuses is left out of the comparison. These
  # runs are also the warm-up (page cache, Mesa's shader cache).
  ("${ourCmd[@]}") >/dev/null 2>&1 || { echo "$name: ours cannot render it"; continue; }
  ("${f3dCmd[@]}") >/dev/null 2>&1 || { echo "$name: F3D cannot render it"; continue; }
  rm -f "$work/ours" "$work/f3d"
  for _ in $(seq "$runs"); do
    timed "$work/ours" "${ourCmd[@]}" || { echo "$name: a run of ours failed"; continue 2; }
    timed "$work/f3d" "${f3dCmd[@]}" || { echo "$name: a run of F3D failed"; continue 2; }
  done
  python3 - "$work/ours" "$work/f3d" "$name" <<'PY'
import statistics, sys
def medians(path):
    rows = [tuple(map(float, line.split())) for line in open(path)]
    return statistics.median(r[0] for r in rows), statistics.median(r[1] for r in rows)
(ow, oc), (fw, fc) = medians(sys.argv[1]), medians(sys.argv[2])
print(f"{sys.argv[3]:<32} {ow:9.3f} {fw:9.3f} {ow / fw:6.2f} {oc:9.3f} {fc:9.3f} {oc / fc:6.2f}")
PY
done
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "target: ours at most 0.5 x F3D's time on every model"
