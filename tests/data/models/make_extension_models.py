#!/usr/bin/env python3
"""Writes the small material-extension models next to this script: a specular-glossiness quad
and sphere with their maps, and three leaves lit from behind (without diffuse transmission, with
its factor and colour, and with its maps too). Pure Python, no dependencies; run it again after
changing it and commit what it writes."""
import base64
import json
import math
import struct
import zlib
from pathlib import Path

HERE = Path(__file__).resolve().parent


def png(width, height, pixel):
    """An RGBA PNG as a data URI; pixel(x, y) gives (r, g, b, a)."""
    rows = b"".join(b"\0" + bytes(c for x in range(width) for c in pixel(x, y))
                    for y in range(height))
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
    data = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))
    return "data:image/png;base64," + base64.b64encode(data).decode()


class Builder:
    def __init__(self):
        self.bin = bytearray()
        self.doc = {"asset": {"version": "2.0", "generator": "make_extension_models.py"},
                    "scene": 0, "scenes": [{"nodes": []}], "nodes": [], "meshes": [],
                    "accessors": [], "bufferViews": [], "materials": [], "images": [],
                    "textures": [], "samplers": [{"magFilter": 9728, "minFilter": 9728}]}

    def view(self, data, target):
        while len(self.bin) % 4:
            self.bin.append(0)
        self.doc["bufferViews"].append({"buffer": 0, "byteOffset": len(self.bin),
                                        "byteLength": len(data), "target": target})
        self.bin += data
        return len(self.doc["bufferViews"]) - 1

    def accessor(self, values, kind, width):
        flat = [c for v in values for c in v]
        view = self.view(struct.pack(f"<{len(flat)}f", *flat), 34962)
        acc = {"bufferView": view, "componentType": 5126, "count": len(values), "type": kind}
        if kind == "VEC3":
            acc["min"] = [min(v[i] for v in values) for i in range(width)]
            acc["max"] = [max(v[i] for v in values) for i in range(width)]
        self.doc["accessors"].append(acc)
        return len(self.doc["accessors"]) - 1

    def mesh(self, name, positions, normals, uvs, indices, material, translation):
        idx_view = self.view(struct.pack(f"<{len(indices)}H", *indices), 34963)
        self.doc["accessors"].append({"bufferView": idx_view, "componentType": 5123,
                                      "count": len(indices), "type": "SCALAR"})
        attributes = {"POSITION": self.accessor(positions, "VEC3", 3),
                      "NORMAL": self.accessor(normals, "VEC3", 3),
                      "TEXCOORD_0": self.accessor(uvs, "VEC2", 2)}
        self.doc["meshes"].append({"name": name, "primitives": [
            {"attributes": attributes, "indices": len(self.doc["accessors"]) - 1 - 3,
             "material": material}]})
        self.node({"name": name, "mesh": len(self.doc["meshes"]) - 1, "translation": translation})

    def node(self, node):
        self.doc["nodes"].append(node)
        self.doc["scenes"][0]["nodes"].append(len(self.doc["nodes"]) - 1)

    def texture(self, uri):
        self.doc["images"].append({"uri": uri})
        self.doc["textures"].append({"source": len(self.doc["images"]) - 1, "sampler": 0})
        return len(self.doc["textures"]) - 1

    def write(self, name):
        self.doc["buffers"] = [{"byteLength": len(self.bin), "uri": "data:application/octet-stream;base64," +
                                base64.b64encode(bytes(self.bin)).decode()}]
        self.doc = {k: v for k, v in self.doc.items() if v != []}
        (HERE / name).write_text(json.dumps(self.doc, indent=1) + "\n")


def quad(half_w, half_h):
    positions = [(-half_w, -half_h, 0), (half_w, -half_h, 0), (half_w, half_h, 0), (-half_w, half_h, 0)]
    return positions, [(0, 0, 1)] * 4, [(0, 1), (1, 1), (1, 0), (0, 0)], [0, 1, 2, 0, 2, 3]


def sphere(radius, rings=16, segments=32):
    positions, normals, uvs, indices = [], [], [], []
    for r in range(rings + 1):
        theta = math.pi * r / rings
        for s in range(segments + 1):
            phi = 2 * math.pi * s / segments
            n = (math.sin(theta) * math.cos(phi), math.cos(theta), -math.sin(theta) * math.sin(phi))
            normals.append(n)
            positions.append(tuple(radius * c for c in n))
            uvs.append((s / segments, r / rings))
    for r in range(rings):
        for s in range(segments):
            a, b = r * (segments + 1) + s, (r + 1) * (segments + 1) + s
            indices += [a, b, a + 1, a + 1, b, b + 1]
    return positions, normals, uvs, indices


def specular_glossiness():
    b = Builder()
    b.doc["extensionsUsed"] = ["KHR_materials_pbrSpecularGlossiness"]
    diffuse = b.texture(png(16, 16, lambda x, y: (230, 120, 40, 255) if (x // 4 + y // 4) % 2
                            else (200, 200, 200, 255)))
    # Specular: grey on the left, gold on the right; glossiness rising from top to bottom.
    spec_gloss = b.texture(png(16, 16, lambda x, y: ((60, 60, 60) if x < 8 else (255, 200, 100)) +
                               (40 + y * 14,)))
    # The metallic-roughness values are what a viewer without the extension shows: magenta.
    fallback = {"pbrMetallicRoughness": {"baseColorFactor": [1, 0, 1, 1], "metallicFactor": 0}}
    b.doc["materials"] = [
        dict(fallback, name="specular-glossiness textured", extensions={"KHR_materials_pbrSpecularGlossiness": {
            "diffuseTexture": {"index": diffuse}, "specularGlossinessTexture": {"index": spec_gloss},
            "specularFactor": [1, 1, 1], "glossinessFactor": 1}}),
        dict(fallback, name="specular-glossiness gold", extensions={"KHR_materials_pbrSpecularGlossiness": {
            "diffuseFactor": [0, 0, 0, 1], "specularFactor": [1.0, 0.766, 0.336],
            "glossinessFactor": 0.7}}),
    ]
    b.mesh("quad", *quad(1, 1), 0, [-1.2, 0, 0])
    b.mesh("sphere", *sphere(1), 1, [1.2, 0, 0])
    b.write("SpecGlossQuad.gltf")


def diffuse_transmission():
    b = Builder()
    b.doc["extensionsUsed"] = ["KHR_materials_diffuse_transmission", "KHR_lights_punctual"]
    # Veins: less light through along a few stripes; the colour from yellow to orange.
    share = b.texture(png(16, 16, lambda x, y: (255, 255, 255, 110 if x % 5 == 2 else 255)))
    tint = b.texture(png(16, 16, lambda x, y: (255, 230 - y * 6, 80, 255)))
    leaf = {"pbrMetallicRoughness": {"baseColorFactor": [0.15, 0.45, 0.08, 1], "metallicFactor": 0,
                                     "roughnessFactor": 0.6}}
    b.doc["materials"] = [
        dict(leaf, name="leaf"),
        dict(leaf, name="leaf, diffuse transmission", extensions={"KHR_materials_diffuse_transmission": {
            "diffuseTransmissionFactor": 1.0, "diffuseTransmissionColorFactor": [1.0, 0.9, 0.3]}}),
        dict(leaf, name="leaf, diffuse transmission maps", extensions={"KHR_materials_diffuse_transmission": {
            "diffuseTransmissionFactor": 1.0, "diffuseTransmissionTexture": {"index": share},
            "diffuseTransmissionColorFactor": [1, 1, 1], "diffuseTransmissionColorTexture": {"index": tint}}}),
    ]
    for i, x in enumerate((-1.1, 0, 1.1)):
        b.mesh(f"leaf{i}", *quad(0.5, 0.8), i, [x, 0, 0])
    # The sun behind the leaves, shining through them toward +Z (a light points down its -Z).
    b.doc["extensions"] = {"KHR_lights_punctual": {"lights": [
        {"name": "sun behind", "type": "directional", "intensity": 3}]}}
    b.node({"name": "sun behind", "rotation": [0, 1, 0, 0], "translation": [0, 0, -2],
            "extensions": {"KHR_lights_punctual": {"light": 0}}})
    b.write("DiffuseTransmissionLeaf.gltf")


if __name__ == "__main__":
    specular_glossiness()
    diffuse_transmission()
