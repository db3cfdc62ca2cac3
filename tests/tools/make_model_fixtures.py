#!/usr/bin/env python3
"""Writes small models of every format the viewer opens into the folder given, for the
ombrix-render and thumbnailer tests:
  gltf/quad.gltf            a textured quad, its buffer and PNG (a space in the name) in data/
  gltf/webp.gltf            the same quad whose only texture is WebP (the extension required)
  gltf/webp-optional.gltf   WebP preferred to a blue PNG fallback (the extension optional)
  obj/quad.obj              an OBJ quad, its material library in mats/, its texture in tex/
  part.stl, ascii.stl       a tetrahedron, binary (the header starts with "solid") and ASCII
Every texture is orange, so a render shows whether it arrived."""
import json
import os
import struct
import subprocess
import sys

d = sys.argv[1]
for sub in ("gltf/data", "obj/mats", "obj/tex"):
    os.makedirs(os.path.join(d, sub), exist_ok=True)
subprocess.run(["convert", "-size", "8x8", "xc:orange", d + "/gltf/data/tex ture.png"], check=True)
subprocess.run(["convert", "-size", "8x8", "xc:orange", d + "/obj/tex/checker.png"], check=True)
subprocess.run(["convert", "-size", "8x8", "xc:blue", d + "/gltf/data/fallback.png"], check=True)
subprocess.run(["convert", "-size", "8x8", "xc:orange", "-define", "webp:lossless=true",
                d + "/gltf/data/tex.webp"], check=True)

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
# WebP with a PNG fallback for viewers without it.
doc["images"].append({"uri": "data/fallback.png", "mimeType": "image/png"})
doc["textures"] = [{"source": 1, "extensions": {"EXT_texture_webp": {"source": 0}}}]
del doc["extensionsRequired"]
open(d + "/gltf/webp-optional.gltf", "w").write(json.dumps(doc))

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
        for v in t:
            f.write("vertex %g %g %g\n" % v)
        f.write("endloop\nendfacet\n")
    f.write("endsolid tetra\n")
open(d + "/obj/quad.obj", "w").write(
    "mtllib mats/quad.mtl\no Quad\nv -1 -1 0\nv 1 -1 0\nv 1 1 0\nv -1 1 0\n"
    "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nusemtl Tex\nf 1/1 2/2 3/3 4/4\n")
open(d + "/obj/mats/quad.mtl", "w").write("newmtl Tex\nKd 1 1 1\nmap_Kd ../tex/checker.png\n")
