#!/bin/sh
# ombrix-render reads every format the viewer opens: a .gltf with its buffer and texture beside
# it, an OBJ with its material library and texture, binary and ASCII STL. Each renders with the
# model covering part of the image; a single --size number gives a square, as thumbnailers ask.
set -u
tool=$1
corpus=$2
. "$(dirname "$0")/render_session.sh"
# The share of pixels that are not the background.
covered() {
  convert "$1" -alpha off -fuzz 4% -fill black -opaque "#0a0a0b" -fill white +opaque black \
    -format "%[fx:int(1000*mean)]" info:
}

python3 "$(dirname "$0")/make_model_fixtures.py" "$dir" || fail "fixtures not written"

for model in gltf/quad.gltf obj/quad.obj part.stl ascii.stl; do
  "$tool" "$dir/$model" --out "$dir/out.png" --size 96 --grid off 2>"$dir/err" ||
    fail "$model: exit code $?"
  [ "$(identify -format %wx%h "$dir/out.png")" = 96x96 ] || fail "$model: size not 96x96"
  share=$(covered "$dir/out.png")
  [ "$share" -gt 50 ] || fail "$model: the model covers only $share per mille of the image"
  grep -q "warning" "$dir/err" && fail "$model: warnings"
done
# The textures arrive (PNG, WebP required or preferred to its blue PNG fallback, MTL): the quads
# are orange, not the untextured white.
for model in gltf/quad.gltf gltf/webp.gltf gltf/webp-optional.gltf obj/quad.obj; do
  "$tool" "$dir/$model" --out "$dir/out.png" --size 96 --grid off 2>"$dir/err"
  red=$(convert "$dir/out.png" -format "%[fx:int(255*p{48,48}.r)]" info:)
  blue=$(convert "$dir/out.png" -format "%[fx:int(255*p{48,48}.b)]" info:)
  [ "$red" -gt $((blue + 60)) ] || fail "$model: centre is not orange (r $red, b $blue)"
done
# --info counts the external files in the file size.
"$tool" "$dir/gltf/quad.gltf" --info >"$dir/out" 2>"$dir/err" || fail "info: exit code $?"
size=$(($(stat -c %s "$dir/gltf/quad.gltf") + $(stat -c %s "$dir/gltf/data/quad.bin") + $(stat -c %s "$dir/gltf/data/tex ture.png")))
grep -q "\"fileSize\": $size" "$dir/out" || { cat "$dir/out"; fail "fileSize is not $size"; }

printf '{}' >"$dir/x.babylon"
"$tool" "$dir/x.babylon" --out "$dir/x.png" 2>"$dir/err"
[ $? -eq 1 ] || fail ".babylon: exit code not 1"
grep -qF "This file type cannot be opened: .babylon" "$dir/err" || fail "no .babylon message"
echo ok
