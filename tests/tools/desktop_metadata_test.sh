#!/bin/bash
# The software centre's metadata and the desktop entry pass their validators, and say the same
# as the rest of the installation: the launchable is the desktop entry, the media types are the
# entry's, the binaries are the programs, and every screenshot is a picture kept in the
# repository at the size the metadata states.
set -u
metainfo=$1
source=$2
shift 2
programs=("$@")
. "$(dirname "$0")/render_session.sh"
desktop=$source/assets/desktop/com.ombrix.viewer.desktop

appstreamcli validate --no-net "$metainfo" >"$dir/err" 2>&1 || fail "appstreamcli validate"
desktop-file-validate "$desktop" >"$dir/err" 2>&1 || fail "desktop-file-validate"
[ -s "$dir/err" ] && fail "desktop-file-validate warns"

python3 - "$metainfo" "$desktop" "$source/assets/screenshots" "${programs[@]}" >"$dir/err" <<'PY' ||
import os, subprocess, sys
import xml.etree.ElementTree as ET
metainfo, desktop, shots, programs = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
root = ET.parse(metainfo).getroot()
problems = []
launchable = root.findtext("launchable")
if launchable != os.path.basename(desktop):
    problems.append("launchable %s is not %s" % (launchable, os.path.basename(desktop)))
entry = dict(l.split("=", 1) for l in open(desktop).read().splitlines() if "=" in l)
types = {t for t in entry["MimeType"].split(";") if t}
provided = {m.text for m in root.iter("mediatype")}
if types != provided:
    problems.append("media types %s differ from the entry's %s" % (sorted(provided), sorted(types)))
if sorted(b.text for b in root.iter("binary")) != sorted(programs):
    problems.append("binaries differ from %s" % programs)
images = list(root.iter("image"))
if not images:
    problems.append("no screenshots")
for image in images:
    path = os.path.join(shots, image.text.rsplit("/", 1)[-1])
    if not os.path.isfile(path):
        problems.append("no picture for " + image.text)
        continue
    size = subprocess.run(["identify", "-format", "%wx%h", path], capture_output=True,
                          text=True).stdout
    if size != "%sx%s" % (image.get("width"), image.get("height")):
        problems.append("%s is %s" % (path, size))
releases = [r.get("version") for r in root.iter("release")]
if not releases or root.find("releases/release/description") is None:
    problems.append("no release notes")
print("\n".join(problems))
sys.exit(1 if problems else 0)
PY
  fail "the metadata disagrees"
echo ok
