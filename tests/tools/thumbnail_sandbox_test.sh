#!/bin/bash
# The installed thumbnailer as the desktop's thumbnail service runs it: in a bubblewrap sandbox
# that holds a copy of the file alone in a fresh folder, with no network, no home, no display
# and no writable cache. Each model type gives a thumbnail on a transparent background with the
# model filling the square; a .gltf whose buffers are elsewhere, or a file that draws nothing,
# gives a placeholder; a broken file gives nothing and a failure.
set -u
build=$1
corpus=$2
. "$(dirname "$0")/render_session.sh"
command -v bwrap >/dev/null || { echo "bwrap is missing (run scripts/setup)"; exit 1; }
if ! bwrap --ro-bind / / --unshare-all /bin/true 2>"$dir/err"; then
  echo "SKIP: this machine gives no namespaces for a sandbox: $(cat "$dir/err")"
  exit 77
fi

prefix=$dir/prefix
cmake --install "$build" --prefix "$prefix" >"$dir/err" 2>&1 || fail "cmake --install failed"
entry=$prefix/share/thumbnailers/com.ombrix.viewer.thumbnailer
[ -f "$entry" ] || fail "the thumbnailer entry is not installed"
read -ra words <<<"$(sed -n 's/^Exec=//p' "$entry")"

models=$dir/models
python3 "$(dirname "$0")/make_model_fixtures.py" "$models" 2>"$dir/err" || fail "fixtures"
# The quad with its buffer and image inside the .gltf, as data: URIs.
python3 - "$models/gltf" <<'PY' || fail "embedded fixture"
import base64, json, sys
d = sys.argv[1]
doc = json.load(open(d + "/quad.gltf"))
def uri(path, kind):
    return "data:%s;base64,%s" % (kind, base64.b64encode(open(path, "rb").read()).decode())
doc["buffers"][0]["uri"] = uri(d + "/data/quad.bin", "application/octet-stream")
for image in doc.get("images", []):
    image["uri"] = uri(d + "/data/tex ture.png", "image/png")
json.dump(doc, open(d + "/embedded.gltf", "w"))
PY
head -c 100 "$corpus/models/BoxVertexColors.glb" >"$dir/cut.glb"

# sandboxed FILE ENDING: runs the entry's command on a copy of FILE, as the service does; the
# picture lands in $dir/out.png.
sandboxed() {
  local work=$dir/work input=/tmp/gnome-desktop-file-to-thumbnail.$2 args=() w
  rm -rf "$work" "$dir/out.png"
  mkdir "$work"
  for w in "${words[@]}"; do
    case $w in
      %i) w=$input ;; %u) w=file://$input ;; %o) w=/tmp/gnome-desktop-thumbnailer.png ;;
      %s) w=256 ;; %%) w=% ;;
    esac
    args+=("$w")
  done
  # The service looks the program up on its own PATH, where the prefix's bin folder is.
  args[0]=$(PATH="$prefix/bin:$PATH" command -v "${args[0]}")
  timeout 300 bwrap --ro-bind /usr /usr --ro-bind /etc/ld.so.cache /etc/ld.so.cache \
    --symlink usr/lib /lib --symlink usr/lib64 /lib64 --symlink usr/bin /bin \
    --symlink usr/sbin /sbin --proc /proc --dev /dev --chdir / --unshare-all --die-with-parent \
    --bind "$work" /tmp --ro-bind "$prefix" "$prefix" --ro-bind "$1" "$input" \
    --setenv PATH "$prefix/bin:/usr/bin" --setenv HOME "$HOME" --unsetenv XDG_CACHE_HOME \
    --setenv DISPLAY :81 --setenv ASAN_OPTIONS "$ASAN_OPTIONS" \
    "${args[@]}" 2>"$dir/err"
  local code=$?
  [ -f "$work/gnome-desktop-thumbnailer.png" ] && cp "$work/gnome-desktop-thumbnailer.png" "$dir/out.png"
  return $code
}
alpha() { convert "$dir/out.png" -format "%[fx:int(255*u.p{$1,$2}.a)]" info:; }
# The box around the pixels that are not transparent: "WxH".
opaque_box() { convert "$dir/out.png" -alpha extract -threshold 0 -format "%@" info: | cut -d+ -f1; }

for pair in "$corpus/models/BoxVertexColors.glb=glb" "$models/obj/quad.obj=obj" \
  "$models/part.stl=stl" "$models/gltf/embedded.gltf=gltf"; do
  file=${pair%=*}
  name=$(basename "$file")
  sandboxed "$file" "${pair##*=}" || fail "$name: exit code $?"
  [ "$(identify -format %wx%h "$dir/out.png")" = 256x256 ] || fail "$name: not 256x256"
  [ "$(alpha 0 0)" = 0 ] && [ "$(alpha 255 255)" = 0 ] || fail "$name: the background is not transparent"
  box=$(opaque_box)
  w=${box%x*} h=${box#*x}
  # Fitted: the model spans most of the square one way, and stays inside it.
  { [ "$w" -ge 200 ] || [ "$h" -ge 200 ]; } && [ "$w" -le 254 ] && [ "$h" -le 254 ] ||
    fail "$name: the model spans $box of 256x256"
  # The caches it cannot write are skipped without a word.
  grep -qi cache "$dir/err" && fail "$name: it spoke of its caches"
done
cp "$dir/out.png" "$dir/embedded.png"

# Buffers that are not beside the .gltf: a placeholder in the middle, transparent around it.
sandboxed "$models/gltf/quad.gltf" gltf || fail "quad.gltf without its buffer: exit code $?"
[ "$(alpha 128 128)" = 255 ] && [ "$(alpha 4 4)" = 0 ] || fail "no placeholder"
compare -metric AE "$dir/out.png" "$dir/embedded.png" null: 2>/dev/null &&
  fail "the placeholder is the model's picture"
cp "$dir/out.png" "$dir/placeholder.png"
# A file that draws nothing gets the placeholder too, not an empty square.
sandboxed "$corpus/models/Empty.glb" glb || fail "Empty.glb: exit code $?"
compare -metric AE "$dir/out.png" "$dir/placeholder.png" null: 2>/dev/null ||
  fail "Empty.glb: not the placeholder"

sandboxed "$dir/cut.glb" glb && fail "a broken file: exit code 0"
[ -e "$dir/out.png" ] && fail "a broken file got a picture"
echo ok
