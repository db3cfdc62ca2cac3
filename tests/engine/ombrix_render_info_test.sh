#!/bin/sh
# ombrix-render --info: one JSON object on standard output, the log on standard error, and the
# exit codes 0 (loaded), 1 (cannot load) and 2 (usage).
set -u
tool=$1
corpus=$2
out=$(mktemp)
err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
fail() { echo "FAIL: $*"; cat "$out" "$err"; exit 1; }

"$tool" "$corpus/models/Fox.glb" --info >"$out" 2>"$err" || fail "Fox.glb exit code $?"
for expected in '"name": "Fox"' '"path": "Fox.glb"' '"meshCount": 1' '"animationCount": 3' \
  '"totalVertices": 1728' '"totalTriangles": 576' '"materialCount": 1' '"textureCount": 1' \
  '"boneCount": 24' '"fileSize": 162852' '"scaleFactor": 0.01938' '"name": "Survey"' \
  '"to": 205.0' '"bounds": {' '"textureFormats": [' '"PNG"'; do
  grep -qF "$expected" "$out" || fail "no $expected"
done
[ "$(head -c 1 "$out")" = "{" ] || fail "standard output is not one JSON object"
grep -qF 'Model original size: 154.72, scaling by 0.019' "$err" || fail "no fit line on standard error"

"$tool" "$corpus/bad/sdk_WrongJsonLength.glb" --info >"$out" 2>"$err"
[ $? -eq 1 ] || fail "broken file: exit code not 1"
grep -qF 'Invalid GLB: JSON chunk length exceeds file size' "$err" || fail "no error message"
[ -s "$out" ] && fail "broken file printed to standard output"

"$tool" "$corpus/models/Fox.glb" >"$out" 2>"$err"
[ $? -eq 2 ] || fail "missing --info: exit code not 2"
"$tool" >"$out" 2>"$err"
[ $? -eq 2 ] || fail "no arguments: exit code not 2"
echo "ok"
