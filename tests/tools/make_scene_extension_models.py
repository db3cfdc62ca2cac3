#!/usr/bin/env python3
"""Writes small models for the scene-level extensions into the folder given:
  scene-extensions.glb  seen by its camera 0 (10 units up +Z): a red quad on the left whose base
                        colour a clip turns blue through a pointer; a green quad on the right
                        that the file hides, with a smaller green child above the middle; the
                        clip shows them at its end (1 s) and turns the point light green; the
                        asset, the left node and its material carry XMP metadata
  orphan-child.glb      the scene lists node 1, whose parent node 0 no scene lists
  cube-bad-indices.glb  a cube of 8 corners whose index list has 3 of its 12 triangles reach
                        past them"""
import json
import os
import struct
import sys


def glb(doc, bin_data):
    while len(bin_data) % 4:
        bin_data += b"\0"
    doc["buffers"] = [{"byteLength": len(bin_data)}]
    text = json.dumps(doc, separators=(",", ":")).encode()
    while len(text) % 4:
        text += b" "
    body = struct.pack("<II", len(text), 0x4E4F534A) + text
    body += struct.pack("<II", len(bin_data), 0x004E4942) + bin_data
    return struct.pack("<III", 0x46546C67, 2, 12 + len(body)) + body


class Data:
    def __init__(self):
        self.bin = b""
        self.views = []
        self.accessors = []

    def add(self, fmt, values, component, type_, count, **extra):
        while len(self.bin) % 4:
            self.bin += b"\0"
        raw = struct.pack("<" + fmt * len(values), *values)
        self.views.append({"buffer": 0, "byteOffset": len(self.bin), "byteLength": len(raw)})
        self.bin += raw
        acc = {"bufferView": len(self.views) - 1, "componentType": component, "count": count,
               "type": type_}
        acc.update(extra)
        self.accessors.append(acc)
        return len(self.accessors) - 1


def pointer(sampler, path):
    return {"sampler": sampler, "target": {"path": "pointer", "extensions": {
        "KHR_animation_pointer": {"pointer": path}}}}


def scene_extensions():
    d = Data()
    pos = d.add("f", [-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0], 5126, "VEC3", 4,
                min=[-1, -1, 0], max=[1, 1, 0])
    idx = d.add("H", [0, 1, 2, 0, 2, 3], 5123, "SCALAR", 6)
    times = d.add("f", [0, 1], 5126, "SCALAR", 2, min=[0], max=[1])
    colours = d.add("f", [1, 0, 0, 1, 0, 0, 1, 1], 5126, "VEC4", 2)
    shown = d.add("B", [0, 1], 5121, "SCALAR", 2)
    light = d.add("f", [1, 1, 1, 0, 1, 0], 5126, "VEC3", 2)
    dc = "http://purl.org/dc/elements/1.1/"
    doc = {
        "asset": {"version": "2.0", "extensions": {"KHR_xmp_json_ld": {"packet": 0}}},
        "extensionsUsed": ["KHR_animation_pointer", "KHR_node_visibility", "KHR_lights_punctual",
                           "KHR_xmp_json_ld"],
        "extensions": {
            "KHR_lights_punctual": {"lights": [{"type": "point", "intensity": 40}]},
            "KHR_xmp_json_ld": {"packets": [
                {"@context": {"dc": dc, "cc": "http://creativecommons.org/ns#",
                              "rdf": "http://www.w3.org/1999/02/22-rdf-syntax-ns#"},
                 "@id": "",
                 "dc:title": {"@type": "rdf:Alt",
                              "rdf:_1": {"@language": "en-us", "@value": "Switchboard"}},
                 "dc:creator": {"@list": ["Ada Lovelace", "Grace Hopper"]},
                 "cc:license": {"@id": "https://creativecommons.org/licenses/by/4.0/"},
                 "dc:rights": {"@type": "rdf:Alt",
                               "rdf:_1": {"@language": "x-default",
                                          "@value": "(c) 2024 The switchboard makers"}}},
                {"@context": {"dc": dc}, "dc:title": "Signal panel",
                 "dc:creator": {"@list": ["Ada Lovelace"]}},
                {"@context": {"xmpRights": "http://ns.adobe.com/xap/1.0/rights/"},
                 "xmpRights:UsageTerms": "Free to use, keep the credit"}]}},
        "scene": 0, "scenes": [{"nodes": [0, 1, 3, 4]}],
        "nodes": [
            {"name": "signal", "mesh": 0, "translation": [-1.5, 0, 0],
             "extensions": {"KHR_xmp_json_ld": {"packet": 1}}},
            {"name": "hidden panel", "mesh": 1, "translation": [1.5, 0, 0], "children": [2],
             "extensions": {"KHR_node_visibility": {"visible": False}}},
            {"name": "hidden child", "mesh": 1, "translation": [-1.5, 1.7, 0],
             "scale": [0.5, 0.5, 0.5]},
            {"name": "eye", "camera": 0, "translation": [0, 0, 10]},
            {"name": "lamp", "translation": [0, 0, 3],
             "extensions": {"KHR_lights_punctual": {"light": 0}}}],
        "cameras": [{"type": "perspective",
                     "perspective": {"yfov": 0.5, "znear": 1, "zfar": 100}}],
        "meshes": [{"primitives": [{"attributes": {"POSITION": pos}, "indices": idx,
                                    "material": 0}]},
                   {"primitives": [{"attributes": {"POSITION": pos}, "indices": idx,
                                    "material": 1}]}],
        "materials": [
            {"name": "signal paint", "doubleSided": True,
             "pbrMetallicRoughness": {"baseColorFactor": [1, 0, 0, 1], "metallicFactor": 0},
             "extensions": {"KHR_xmp_json_ld": {"packet": 2}}},
            {"name": "panel paint", "doubleSided": True,
             "pbrMetallicRoughness": {"baseColorFactor": [0, 1, 0, 1], "metallicFactor": 0}}],
        "animations": [{"name": "Reveal",
                        "samplers": [{"input": times, "output": colours},
                                     {"input": times, "output": shown, "interpolation": "STEP"},
                                     {"input": times, "output": light}],
                        "channels": [
                            pointer(0, "/materials/0/pbrMetallicRoughness/baseColorFactor"),
                            pointer(1, "/nodes/1/extensions/KHR_node_visibility/visible"),
                            pointer(2, "/extensions/KHR_lights_punctual/lights/0/color")]}],
    }
    doc["bufferViews"] = d.views
    doc["accessors"] = d.accessors
    return glb(doc, d.bin)


def orphan_child():
    d = Data()
    pos = d.add("f", [-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0], 5126, "VEC3", 4,
                min=[-1, -1, 0], max=[1, 1, 0])
    idx = d.add("H", [0, 1, 2, 0, 2, 3], 5123, "SCALAR", 6)
    doc = {"asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": [1]}],
           "nodes": [{"name": "tmpParent", "children": [1], "translation": [100, 0, 0]},
                     {"name": "listed child", "mesh": 0}],
           "meshes": [{"primitives": [{"attributes": {"POSITION": pos}, "indices": idx}]}]}
    doc["bufferViews"] = d.views
    doc["accessors"] = d.accessors
    return glb(doc, d.bin)


def cube_bad_indices():
    d = Data()
    corners = [-1, -1, -1, 1, -1, -1, 1, 1, -1, -1, 1, -1, -1, -1, 1, 1, -1, 1, 1, 1, 1, -1, 1, 1]
    pos = d.add("f", corners, 5126, "VEC3", 8, min=[-1, -1, -1], max=[1, 1, 1])
    indices = [0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
               3, 6, 2, 3, 7, 6, 1, 2, 6, 1, 6, 5, 0, 4, 7, 0, 7, 3]
    for t in range(3):
        indices[t * 3 + t % 3] = 8 + t
    idx = d.add("H", indices, 5123, "SCALAR", 36)
    doc = {"asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": [0]}],
           "nodes": [{"name": "Cube", "mesh": 0}],
           "meshes": [{"name": "Cube", "primitives": [{"attributes": {"POSITION": pos},
                                                       "indices": idx}]}]}
    doc["bufferViews"] = d.views
    doc["accessors"] = d.accessors
    return glb(doc, d.bin)


out = sys.argv[1]
os.makedirs(out, exist_ok=True)
for name, make in (("scene-extensions.glb", scene_extensions), ("orphan-child.glb", orphan_child),
                   ("cube-bad-indices.glb", cube_bad_indices)):
    with open(os.path.join(out, name), "wb") as f:
        f.write(make())
