#!/usr/bin/env python3
"""Compares our diagnostic view modes with the reference renderer's debug channels.

For each model: put a camera in it (the harness's add-camera.mjs), render the reference
channels through that camera (render-ref.mjs) and ours (ombrix-render --camera N --view-mode M)
at the same size on the same background, and count, over the pixels the model covers in the
reference image, those within the tolerance on every colour channel. The reference writes its
colour channels (base colour, emissive) with a pow(1/2.2) curve; ours are sRGB-encoded, so ours
are brought to the same curve first. Not part of `make test`: it needs Chromium and minutes.

  bench/compare_channels.py OMBRIX_RENDER HARNESS_DIR OUT_DIR MODEL.glb...
  (HARNESS_DIR: a writable copy of the reference harness with `npm install` done in it)
"""
import json
import subprocess
import sys
from pathlib import Path

SIZE = (800, 600)
BACKGROUND = (58, 64, 74)  # the harness's clear colour
TOLERANCE = 10
# our view mode -> (reference channel, whether its values went through pow(1/2.2))
MODES = {
    "albedo": ("basecolor", True),
    "metallic": ("metallic", False),
    "roughness": ("roughness", False),
    "emissive": ("emissive", True),
    "ao": ("occlusion", False),
    "normals": ("normal", False),
}


def rgba(path):
    return subprocess.run(["convert", str(path), "-depth", "8", "rgba:-"], check=True,
                          capture_output=True).stdout


def srgb_to_gamma22(v):
    c = v / 255.0
    linear = c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4
    return round(255 * linear ** (1 / 2.2))


def compare(ours_png, ref_png, curve):
    ours, ref = rgba(ours_png), rgba(ref_png)
    table = [srgb_to_gamma22(v) for v in range(256)] if curve else list(range(256))
    covered = close = 0
    for i in range(0, len(ref), 4):
        r = ref[i:i + 3]
        if max(abs(r[k] - BACKGROUND[k]) for k in range(3)) <= 3:
            continue
        covered += 1
        if all(abs(table[ours[i + k]] - r[k]) <= TOLERANCE for k in range(3)):
            close += 1
    return covered, close


def main():
    if len(sys.argv) < 5:
        print(__doc__)
        return 2
    tool, harness, out = Path(sys.argv[1]).resolve(), Path(sys.argv[2]), Path(sys.argv[3])
    out.mkdir(parents=True, exist_ok=True)
    print(f"{'model':<24} {'mode':<10} {'covered':>8} {'within':>8} {'share':>7}")
    for model in map(Path, sys.argv[4:]):
        info = json.loads(subprocess.run([tool, model, "--info"], check=True,
                                         capture_output=True, text=True).stdout)
        if not info["bounds"]:
            print(f"{model.stem}: no geometry")
            continue
        # Our bounds are in the viewer's space: undo the scale to fit and the mirror in X.
        s = info["scaleFactor"]
        lo = [-info["bounds"]["max"][0] / s] + [v / s for v in info["bounds"]["min"][1:]]
        hi = [-info["bounds"]["min"][0] / s] + [v / s for v in info["bounds"]["max"][1:]]
        centre = [(a + b) / 2 for a, b in zip(lo, hi)]
        size = max(b - a for a, b in zip(lo, hi))
        eye = [centre[0] + 0.9 * size, centre[1] + 0.6 * size, centre[2] + 1.5 * size]
        with_camera = out / f"{model.stem}-camera.glb"
        added = subprocess.run(
            ["node", harness / "add-camera.mjs", model, with_camera, "--yfov", "0.8",
             "--eye=" + ",".join(map(str, eye)), "--target=" + ",".join(map(str, centre))],
            check=True, capture_output=True, text=True).stdout
        camera = json.loads(added)["camera"]
        channels = ",".join(ref for ref, _ in MODES.values())
        subprocess.run(["node", harness / "render-ref.mjs", with_camera, out / f"{model.stem}-ref.png",
                        "--size", f"{SIZE[0]}x{SIZE[1]}", "--camera", str(camera),
                        "--channel", channels], check=True, capture_output=True)
        for mode, (channel, curve) in MODES.items():
            ours = out / f"{model.stem}-{mode}.png"
            subprocess.run([tool, with_camera, "--out", ours, "--size", f"{SIZE[0]}x{SIZE[1]}",
                            "--camera", str(camera), "--view-mode", mode, "--grid", "off", "--no-aa",
                            "--preset", "custom", "--background", "#3a404a"],
                           check=True, capture_output=True)
            ref = out / f"{model.stem}-ref-{channel}.png"
            covered, close = compare(ours, ref, curve)
            share = 100.0 * close / covered if covered else 0.0
            print(f"{model.stem:<24} {mode:<10} {covered:>8} {close:>8} {share:>6.1f}%", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
