#!/bin/sh
# ombrix-render --out: a PNG of the asked size, rendered without any display; --timings lists
# the phases on standard error; the settings reach the image; errors give exit codes 1 and 2.
set -u
tool=$1
corpus=$2
WITH_ALPHA=1
. "$(dirname "$0")/render_session.sh"

"$tool" "$corpus/models/Fox.glb" --out "$dir/fox.png" --size 320x200 --timings 2>"$dir/err" ||
  fail "Fox.glb: exit code $?"
[ "$(identify -format %wx%h "$dir/fox.png")" = 320x200 ] || fail "size $(identify -format %wx%h "$dir/fox.png")"
for phase in read parse "decode images" upload "first frame"; do
  grep -q "^$phase  *[0-9.]* ms$" "$dir/err" || fail "no timing for $phase"
done
[ "$(pixel "$dir/fox.png" 0 0)" = "10,10,11,255" ] || fail "background $(pixel "$dir/fox.png" 0 0)"

"$tool" "$corpus/models/Fox.glb" --out "$dir/t.png" --size 64x64 --transparent --grid off 2>"$dir/err" ||
  fail "transparent: exit code $?"
[ "$(pixel "$dir/t.png" 0 0)" = "0,0,0,0" ] || fail "transparent corner $(pixel "$dir/t.png" 0 0)"
"$tool" "$corpus/models/Fox.glb" --out "$dir/c.png" --size 64x64 --preset custom \
  --background '#ff0000' --grid off 2>"$dir/err" || fail "custom colour: exit code $?"
[ "$(pixel "$dir/c.png" 0 0)" = "255,0,0,255" ] || fail "custom corner $(pixel "$dir/c.png" 0 0)"

# A pose inside a clip differs from the rest pose.
"$tool" "$corpus/models/Fox.glb" --out "$dir/walk.png" --size 320x200 --animation 1 --frame 18 2>"$dir/err" ||
  fail "clip: exit code $?"
differ=$(compare -metric AE "$dir/fox.png" "$dir/walk.png" null: 2>&1)
[ "${differ%% *}" -gt 100 ] || fail "the clip's pose does not show ($differ pixels differ)"

"$tool" "$corpus/models/Fox.glb" --out "$dir/x.png" --animation 9 2>"$dir/err"
[ $? -eq 1 ] || fail "a clip the model lacks: exit code not 1"
"$tool" "$corpus/bad/sdk_WrongJsonLength.glb" --out "$dir/x.png" 2>"$dir/err"
[ $? -eq 1 ] || fail "broken file: exit code not 1"
[ -e "$dir/x.png" ] && fail "an image was written for a broken file"
for bad in "--size 0x10" "--size 0" "--size 10x" "--grid maybe" "--scene-lights 1" "--frames 0" "--nonsense"; do
  # shellcheck disable=SC2086
  "$tool" "$corpus/models/Fox.glb" --out "$dir/x.png" $bad 2>"$dir/err"
  [ $? -eq 2 ] || fail "$bad: exit code not 2"
done
# Corrections reach the clip records that --info prints, with the log line on standard error.
printf '{"walk": 34}' >"$dir/anim.json"
"$tool" "$corpus/models/Fox.glb" --info --corrections "$dir/anim.json" >"$dir/out" 2>"$dir/err" ||
  fail "corrections: exit code $?"
grep -qF '[1] Walk (walk): GLB=42.5f -> CORRECT=34.0f, speedRatio=1.250' "$dir/err" ||
  fail "no correction line"
for expected in '"totalFrames": 34.0' '"speedRatio": 1.25' '"correctedDuration": 34.0' \
  '"actualEnd": 42.5' '"timingCorrectionRatio": 1.25'; do
  grep -qF "$expected" "$dir/out" || { cat "$dir/out"; fail "no $expected"; }
done
printf '{walk' >"$dir/bad.json"
"$tool" "$corpus/models/Fox.glb" --info --corrections "$dir/bad.json" >"$dir/out" 2>"$dir/err"
[ $? -eq 1 ] || fail "damaged corrections: exit code not 1"
grep -qF 'Failed to parse animation times JSON:' "$dir/err" || fail "no parse error line"
# The file's own lights: off unless asked for, as in the viewer; on, they light the model instead
# of the preset's lights.
for lights in default on off; do
  set -- --scene-lights "$lights"
  [ "$lights" = default ] && set --
  "$tool" "$corpus/models/LightsAndCamera.glb" --out "$dir/lights-$lights.png" --size 96x64 \
    --grid off --no-aa "$@" 2>"$dir/err" || fail "scene lights $lights: exit code $?"
done
[ "$(compare -metric AE "$dir/lights-default.png" "$dir/lights-off.png" null: 2>&1)" = 0 ] ||
  fail "scene lights on by default"
[ "$(compare -metric AE "$dir/lights-on.png" "$dir/lights-off.png" null: 2>&1)" -gt 100 ] ||
  fail "scene lights change nothing"
echo ok
