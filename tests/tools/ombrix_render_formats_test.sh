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

mkdir -p "$dir/gltf/data" "$dir/obj/mats" "$dir/obj/tex"
convert -size 8x8 xc:orange "$dir/gltf/data/tex ture.png"
cp "$dir/gltf/data/tex ture.png" "$dir/obj/tex/checker.png"
convert -size 8x8 xc:orange -define webp:lossless=true "$dir/gltf/data/tex.webp"
python3 - "$dir" <<'PY'
import json, struct, sys
d = sys.argv[1]
pos = [-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0]
uv = [0, 1, 1, 1, 1, 0, 0, 0]
idx = [0, 1, 2, 0, 2, 3]
data = struct.pack("<12f", *pos) + struct.pack("<8f", *uv) + struct.pack("<6H", *idx) + b"\0\0"
open(d + "/gltf/data/quad.bin", "wb").write(data)
doc = {"asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": [0]}],
       "nodes": [{"mesh": 0}],
       "meshes": [{"primitives": [{"attributes": {"POSITION": 0, "TEXCOORD_0": 1}, "indices": 2,
                                   "material": 0}]}],
       "materials": [{"pbrMetallicRoughness": {"baseColorTexture": {"index": 0}}}],
       "textures": [{"source": 0}], "images": [{"uri": "data/tex%20ture.png"}],
       "buffers": [{"uri": "data/quad.bin", "byteLength": len(data)}],
       "bufferViews": [{"buffer": 0, "byteOffset": 0, "byteLength": 48},
                       {"buffer": 0, "byteOffset": 48, "byteLength": 32},
                       {"buffer": 0, "byteOffset": 80, "byteLength": 12}],
       "accessors": [{"bufferView": 0, "componentType": 5126, "count": 4, "type": "VEC3",
                      "min": [-1, -1, 0], "max": [1, 1, 0]},
                     {"bufferView": 1, "componentType": 5126, "count": 4, "type": "VEC2"},
                     {"bufferView": 2, "componentType": 5123, "count": 6, "type": "SCALAR"}]}
open(d + "/gltf/quad.gltf", "w").write(json.dumps(doc))
# The same quad with its texture stored as WebP only, as web optimisers write it.
doc["images"] = [{"uri": "data/tex.webp", "mimeType": "image/webp"}]
doc["textures"] = [{"extensions": {"EXT_texture_webp": {"source": 0}}}]
doc["extensionsUsed"] = doc["extensionsRequired"] = ["EXT_texture_webp"]
open(d + "/gltf/webp.gltf", "w").write(json.dumps(doc))
tris = [((0, 0, 0), (1, 0, 0), (0, 1, 0)), ((0, 0, 0), (0, 1, 0), (0, 0, 1)),
        ((0, 0, 0), (0, 0, 1), (1, 0, 0)), ((1, 0, 0), (0, 0, 1), (0, 1, 0))]
with open(d + "/part.stl", "wb") as f:
    f.write(b"solid binary header".ljust(80, b" ") + struct.pack("<I", len(tris)))
    for t in tris:
        f.write(struct.pack("<12fH", 0, 0, 0, *t[0], *t[1], *t[2], 0))
with open(d + "/ascii.stl", "w") as f:
    f.write("solid tetra\n")
    for t in tris:
        f.write("facet normal 0 0 0\nouter loop\n")
        for v in t: f.write("vertex %g %g %g\n" % v)
        f.write("endloop\nendfacet\n")
    f.write("endsolid tetra\n")
open(d + "/obj/quad.obj", "w").write(
    "mtllib mats/quad.mtl\no Quad\nv -1 -1 0\nv 1 -1 0\nv 1 1 0\nv -1 1 0\n"
    "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nusemtl Tex\nf 1/1 2/2 3/3 4/4\n")
open(d + "/obj/mats/quad.mtl", "w").write("newmtl Tex\nKd 1 1 1\nmap_Kd ../tex/checker.png\n")
PY
[ -f "$dir/obj/quad.obj" ] || fail "fixtures not written"

for model in gltf/quad.gltf obj/quad.obj part.stl ascii.stl; do
  "$tool" "$dir/$model" --out "$dir/out.png" --size 96 --grid off 2>"$dir/err" ||
    fail "$model: exit code $?"
  [ "$(identify -format %wx%h "$dir/out.png")" = 96x96 ] || fail "$model: size not 96x96"
  share=$(covered "$dir/out.png")
  [ "$share" -gt 50 ] || fail "$model: the model covers only $share per mille of the image"
  grep -q "warning" "$dir/err" && fail "$model: warnings"
done
# The textures arrive (PNG, WebP, MTL): the quads are orange, not the untextured white.
for model in gltf/quad.gltf gltf/webp.gltf obj/quad.obj; do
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
