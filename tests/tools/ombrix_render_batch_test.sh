#!/bin/bash
# A batch draws each model as a run of its own would: the renderer started once carries nothing
# from one model to the next (an animated model, then a static one, then a .gltf with its files),
# and a model named twice gets a second picture rather than overwriting the first.
set -u
tool=$1
corpus=$2
. "$(dirname "$0")/render_session.sh"
python3 "$(dirname "$0")/make_model_fixtures.py" "$dir/m" 2>"$dir/err" || fail "fixtures"
models=("$corpus/models/Fox.glb" "$corpus/models/BoxVertexColors.glb" "$dir/m/gltf/quad.gltf")
settings=(--size 200x120 --no-aa)

"$tool" "${models[@]}" "${models[0]}" --out-dir "$dir/batch" --jobs 3 "${settings[@]}" \
  2>"$dir/err" || fail "batch: exit code $?"
[ "$(grep -c '^\[[1-4]/4\] .* -> ' "$dir/err")" -eq 4 ] || fail "not a progress line per file"
for name in Fox BoxVertexColors quad; do
  model=$(printf '%s\n' "${models[@]}" | grep "/$name\.")
  "$tool" "$model" --out "$dir/$name.png" "${settings[@]}" 2>"$dir/err" || fail "$name: exit code $?"
  differ=$(compare -metric AE -fuzz 1% "$dir/$name.png" "$dir/batch/$name.png" null: 2>&1)
  [ "${differ%% *}" -le 20 ] || fail "$name: the batch's picture differs in $differ pixels"
done
differ=$(compare -metric AE "$dir/batch/Fox.png" "$dir/batch/Fox-2.png" null: 2>&1)
[ "${differ%% *}" -le 20 ] || fail "the second Fox differs in $differ pixels"
echo ok
