#!/usr/bin/env python3
"""Compares our diagnostic view modes with the reference renderer's debug channels.

For each model: put a camera in it (the harness's add-camera.mjs), render the reference
channels through that camera (render-ref.mjs) and ours (ombrix-render --camera N --view-mode M)
at the same size on the same background, and count, over the pixels the model covers in the
reference image, those within the tolerance on every colour channel. The reference writes its
colour channels (base colour, emissive) with a pow(1/2.2) curve; ours are sRGB-encoded, so ours
are brought to the same curve first. Both show the rest pose: the reference applies no clip unless
asked, ours is told --rest-pose. For each mode a difference image OUT_DIR/<model>-diff-<mode>.png
shows the model's pixels in grey and those off by more than the tolerance in red. A model that
one of the two renderers does not open is reported and skipped. Not part of `make test`: it
needs Chromium and minutes.

  bench/compare_channels.py [--reuse] [--modes LIST] OMBRIX_RENDER HARNESS_DIR OUT_DIR MODEL.glb...
  (HARNESS_DIR: a writable copy of the reference harness with `npm install` done in it;
   --reuse: keep the cameras and reference images already in OUT_DIR, render only the missing;
   --modes: our view modes to compare, comma-separated (default: all but "lights"))

The "lights" mode compares the shaded image lit by the file's own lights (KHR_lights_punctual)
alone: the reference without its environment lighting, ours with --scene-lights on, the preset's
lights off and a black environment picture.
"""
import json
import subprocess
import sys
from pathlib import Path

SIZE = (800, 600)
BACKGROUND = (58, 64, 74)  # the harness's clear colour
TOLERANCE = 5
# our view mode -> (reference channel, whether its values went through pow(1/2.2))
MODES = {
    "albedo": ("basecolor", True),
    "metallic": ("metallic", False),
    "roughness": ("roughness", False),
    "emissive": ("emissive", True),
    "ao": ("occlusion", False),
    "normals": ("normal", False),
    "shaded": ("shaded", True),
    "lights": ("shaded", True),
}
# Modes whose reference image needs options of its own (one more reference run each), written as
# <model>-ref-<mode>.png.
OWN_REFERENCE = {"lights": ["--env", "none", "--tonemap", "none"]}
# The shaded image, lit alike on both sides: the reference's uniform white environment (radiance
# 1 from every direction) without the file's own lights and no tone mapping; ours loads the same
# environment as a picture and has its fixed lights off (the file's lights are off by default).
UNIFORM_HDR = "uniform-white.hdr"
OURS_SHADED = ["--lights", "off", "--tone-mapping", "none"]
REF_OPTIONS = ["--env", "uniform", "--tonemap", "none", "--no-punctual"]
BLACK_HDR = "black.hdr"
OURS_LIGHTS = ["--scene-lights", "on", "--lights", "off", "--tone-mapping", "none"]


def write_uniform_hdr(path, texel=(128, 128, 128, 129)):
    # Radiance RGBE, flat scanlines: 1.0 is mantissa 128 with exponent 129; 0 is all zero.
    width, height = 64, 32
    header = f"#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y {height} +X {width}\n".encode()
    path.write_bytes(header + bytes(texel) * (width * height))


def rgba(path):
    return subprocess.run(["convert", str(path), "-depth", "8", "rgba:-"], check=True,
                          capture_output=True).stdout


def srgb_to_gamma22(v):
    c = v / 255.0
    linear = c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4
    return round(255 * linear ** (1 / 2.2))


def compare(ours_png, ref_png, curve, diff_png):
    ours, ref = rgba(ours_png), rgba(ref_png)
    table = [srgb_to_gamma22(v) for v in range(256)] if curve else list(range(256))
    covered = close = 0
    diff = bytearray(len(ref) // 4 * 3)
    for i in range(0, len(ref), 4):
        r = ref[i:i + 3]
        if max(abs(r[k] - BACKGROUND[k]) for k in range(3)) <= 3:
            continue
        covered += 1
        j = i // 4 * 3
        if all(abs(table[ours[i + k]] - r[k]) <= TOLERANCE for k in range(3)):
            close += 1
            diff[j:j + 3] = b"\x50\x50\x50"
        else:
            diff[j:j + 3] = b"\xff\x00\x00"
    subprocess.run(["convert", "-size", f"{SIZE[0]}x{SIZE[1]}", "-depth", "8", "rgb:-",
                    str(diff_png)], input=bytes(diff), check=True)
    return covered, close


def run(args):
    """Runs a program; its error text on failure, else None."""
    r = subprocess.run(args, capture_output=True, text=True)
    if r.returncode == 0:
        return None
    lines = (r.stderr or r.stdout).strip().splitlines()
    return lines[0] if lines else f"exit code {r.returncode}"


def main():
    args = sys.argv[1:]
    reuse = "--reuse" in args
    args = [a for a in args if a != "--reuse"]
    modes = {m: v for m, v in MODES.items() if m not in OWN_REFERENCE}
    if "--modes" in args:
        at = args.index("--modes")
        if at + 1 >= len(args) or any(m not in MODES for m in args[at + 1].split(",")):
            print(f"--modes takes a comma-separated list of: {', '.join(MODES)}")
            return 2
        modes = {m: MODES[m] for m in args[at + 1].split(",")}
        del args[at:at + 2]
    if len(args) < 4:
        print(__doc__)
        return 2
    tool, harness, out = Path(args[0]).resolve(), Path(args[1]), Path(args[2])
    out.mkdir(parents=True, exist_ok=True)
    environment = out / UNIFORM_HDR
    write_uniform_hdr(environment)
    black = out / BLACK_HDR
    write_uniform_hdr(black, (0, 0, 0, 0))
    print(f"{'model':<24} {'mode':<10} {'covered':>8} {'within':>8} {'share':>7}")
    for model in map(Path, args[3:]):
        probe = subprocess.run([tool, model, "--info"], capture_output=True, text=True)
        if probe.returncode != 0:
            print(f"{model.stem}: ours does not open it", flush=True)
            continue
        info = json.loads(probe.stdout)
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
        camera_json = out / f"{model.stem}-cam.json"
        channels = sorted({ref for m, (ref, _) in modes.items() if m not in OWN_REFERENCE})
        if not (reuse and camera_json.exists() and with_camera.exists()):
            added = subprocess.run(
                ["node", harness / "add-camera.mjs", model, with_camera, "--yfov", "0.8",
                 "--eye=" + ",".join(map(str, eye)), "--target=" + ",".join(map(str, centre))],
                capture_output=True, text=True)
            if added.returncode != 0:
                print(f"{model.stem}: the reference's tools do not open it", flush=True)
                continue
            camera_json.write_text(added.stdout)
        camera = json.loads(camera_json.read_text())["camera"]
        missing = [c for c in channels
                   if not (reuse and (out / f"{model.stem}-ref-{c}.png").exists())]
        failed = False
        for mode in (m for m in modes if m in OWN_REFERENCE):
            image = out / f"{model.stem}-ref-{mode}.png"
            if reuse and image.exists():
                continue
            problem = run(["node", harness / "render-ref.mjs", with_camera, image, "--size",
                           f"{SIZE[0]}x{SIZE[1]}", "--camera", str(camera), "--channel",
                           modes[mode][0]] + OWN_REFERENCE[mode])
            if problem:
                print(f"{model.stem}: the reference does not render it ({problem})", flush=True)
                failed = True
                break
        if failed:
            continue
        if missing:
            problem = run(["node", harness / "render-ref.mjs", with_camera,
                           out / f"{model.stem}-ref.png", "--size", f"{SIZE[0]}x{SIZE[1]}",
                           "--camera", str(camera), "--channel", ",".join(missing)] +
                          REF_OPTIONS)
            if problem:
                print(f"{model.stem}: the reference does not render it ({problem})", flush=True)
                continue
            if len(missing) == 1:  # one channel is written without its name
                (out / f"{model.stem}-ref.png").rename(out / f"{model.stem}-ref-{missing[0]}.png")
        for mode, (channel, curve) in modes.items():
            ours = out / f"{model.stem}-{mode}.png"
            view_mode = "shaded" if mode == "lights" else mode
            problem = run([tool, with_camera, "--out", ours, "--size", f"{SIZE[0]}x{SIZE[1]}",
                           "--camera", str(camera), "--view-mode", view_mode, "--grid", "off",
                           "--no-aa", "--rest-pose", "--preset", "custom",
                           "--background", "#3a404a"] +
                          (OURS_SHADED + ["--hdri", str(environment)] if mode == "shaded" else
                           OURS_LIGHTS + ["--hdri", str(black)] if mode == "lights" else []))
            if problem:
                print(f"{model.stem}: ours does not render it ({problem})", flush=True)
                break
            ref = out / f"{model.stem}-ref-{mode if mode in OWN_REFERENCE else channel}.png"
            covered, close = compare(ours, ref, curve, out / f"{model.stem}-diff-{mode}.png")
            share = 100.0 * close / covered if covered else 0.0
            print(f"{model.stem:<24} {mode:<10} {covered:>8} {close:>8} {share:>6.1f}%", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
