#!/bin/sh
# ombrix-render on the scene-level extensions: a node the file hides draws nothing until its
# clip shows it, a clip moves a base colour through a pointer, --info lists the file's metadata;
# and the two files the tolerant import used to refuse load with their warnings.
set -u
tool=$1
. "$(dirname "$0")/render_session.sh"
python3 "$(dirname "$0")/make_scene_extension_models.py" "$dir" || fail "fixtures not written"
model=$dir/scene-extensions.glb

render() {  # NAME [options]: the model through its camera, albedo only, one sample a pixel
  name=$1
  shift
  "$tool" "$model" --out "$dir/$name.png" --size 160x120 --camera 0 --grid off \
    --view-mode albedo --no-aa --background '#000000' "$@" 2>"$dir/err" ||
    fail "$name: exit code $?"
}
render rest --rest-pose
render start --animation 0 --frame 0
render middle --animation 0 --frame 30
render end --animation 0 --frame 60
# Left: the pointer's base colour; right and above the middle: the hidden panel and its child.
for image in rest start; do
  [ "$(pixel "$dir/$image.png" 45 60)" = "255,0,0" ] || fail "$image: left $(pixel "$dir/$image.png" 45 60)"
  [ "$(pixel "$dir/$image.png" 115 60)" = "0,0,0" ] || fail "$image: hidden panel drawn"
  [ "$(pixel "$dir/$image.png" 80 20)" = "0,0,0" ] || fail "$image: hidden child drawn"
done
[ "$(pixel "$dir/end.png" 45 60)" = "0,0,255" ] || fail "end: left $(pixel "$dir/end.png" 45 60)"
[ "$(pixel "$dir/end.png" 115 60)" = "0,255,0" ] || fail "end: panel $(pixel "$dir/end.png" 115 60)"
[ "$(pixel "$dir/end.png" 80 20)" = "0,255,0" ] || fail "end: child $(pixel "$dir/end.png" 80 20)"
middle=$(pixel "$dir/middle.png" 45 60)
case $middle in
  0,0,* | *,0,0 | *,*,0) fail "middle: not between red and blue: $middle" ;;
esac
[ "$(pixel "$dir/middle.png" 115 60)" = "0,0,0" ] || fail "middle: a switch shows before its key"

"$tool" "$model" --info >"$dir/info" 2>"$dir/err" || fail "--info exit code $?"
for expected in '"title": "Switchboard"' '"creator": "Ada Lovelace, Grace Hopper"' \
  '"license": "https://creativecommons.org/licenses/by/4.0/"' \
  '"rights": "(c) 2024 The switchboard makers"' '"title": "Signal panel"' \
  '"license": "Free to use, keep the credit"'; do
  grep -qF "$expected" "$dir/info" || fail "--info has no $expected"
done

"$tool" "$dir/orphan-child.glb" --info >"$dir/info" 2>"$dir/err" || fail "orphan child refused"
grep -qF '"meshCount": 1' "$dir/info" || fail "orphan child: no mesh"
grep -qF 'which the scene does not show; it is drawn as a root' "$dir/err" ||
  fail "orphan child: no warning"
"$tool" "$dir/cube-bad-indices.glb" --info >"$dir/info" 2>"$dir/err" || fail "cube refused"
grep -qF '"totalTriangles": 9' "$dir/info" || fail "cube: not 9 triangles"
grep -qF '3 of 12 triangles use an index past the 8 vertices' "$dir/err" || fail "cube: no warning"
echo ok
