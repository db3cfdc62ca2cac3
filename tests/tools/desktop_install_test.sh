#!/bin/bash
# After `cmake --install`, the desktop finds the model types (from the installed MIME package
# alone, as on a system that lacks them), the desktop entry and the thumbnailer; the thumbnailer's
# command, with its fields filled as file managers fill them, draws a thumbnail of every format,
# and a file it cannot read ends it with a failure and no picture.
set -u
build=$1
corpus=$2
. "$(dirname "$0")/render_session.sh"
covered() {
  convert "$1" -alpha off -fuzz 4% -fill black -opaque "#0a0a0b" -fill white +opaque black \
    -format "%[fx:int(1000*mean)]" info:
}

prefix="$dir/pre fix"
cmake --install "$build" --prefix "$prefix" >"$dir/err" 2>&1 || fail "cmake --install failed"
share=$prefix/share
for f in applications/com.ombrix.viewer.desktop thumbnailers/com.ombrix.viewer.thumbnailer \
  mime/packages/com.ombrix.viewer.xml mime/mime.cache; do
  [ -f "$share/$f" ] || fail "not installed: $f"
done

models="$dir/my models"
python3 "$(dirname "$0")/make_model_fixtures.py" "$models" 2>"$dir/err" || fail "fixtures"
cp "$corpus/models/BoxVertexColors.glb" "$models/box.glb"
cp "$models/part.stl" "$models/part.STL"

# Every type the entries declare is known to the installed database; files get theirs.
export XDG_DATA_HOME="$dir/no data" XDG_DATA_DIRS=$share
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION KDE_FULL_SESSION GNOME_DESKTOP_SESSION_ID
for entry in applications/com.ombrix.viewer.desktop thumbnailers/com.ombrix.viewer.thumbnailer; do
  types=$(sed -n 's/^MimeType=//p' "$share/$entry" | tr ';' ' ')
  [ -n "$types" ] || fail "$entry declares no types"
  for t in $types; do
    [ -f "$share/mime/$t.xml" ] || grep -q "^$t " "$share/mime/aliases" ||
      fail "$entry: $t is not in the installed MIME database"
  done
done
for pair in box.glb=model/gltf-binary gltf/quad.gltf=model/gltf+json obj/quad.obj=model/obj \
  part.stl=model/stl part.STL=model/stl ascii.stl=model/stl; do
  got=$(xdg-mime query filetype "$models/${pair%%=*}" 2>"$dir/err")
  [ "$got" = "${pair#*=}" ] || fail "${pair%%=*} is '$got', not ${pair#*=}"
done
grep -q "^application/sla model/stl$" "$share/mime/aliases" || fail "application/sla is no alias"
unset XDG_DATA_HOME XDG_DATA_DIRS

# The thumbnailer as a file manager runs it: its program looked up on the PATH, the Exec line
# split into words and %i, %u, %o, %s, %% filled in; no writable home, as in a sandbox.
entry="$share/thumbnailers/com.ombrix.viewer.thumbnailer"
export PATH="$prefix/bin:$PATH" HOME=/nonexistent
unset XDG_CACHE_HOME
command -v "$(sed -n 's/^TryExec=//p' "$entry")" >/dev/null || fail "TryExec is not on the PATH"
read -ra words <<<"$(sed -n 's/^Exec=//p' "$entry")"
thumbnail() {  # INPUT OUTPUT SIZE
  local args=() w
  for w in "${words[@]}"; do
    case $w in
      %i) w=$1 ;; %u) w="file://$1" ;; %o) w=$2 ;; %s) w=$3 ;; %%) w=% ;;
    esac
    args+=("$w")
  done
  timeout 120 "${args[@]}" 2>"$dir/err"
}
for model in box.glb gltf/quad.gltf obj/quad.obj part.stl ascii.stl; do
  for size in 128 256; do
    out="$dir/thumb $size.png"
    rm -f "$out"
    thumbnail "$models/$model" "$out" $size || fail "$model at $size: exit code $?"
    [ "$(identify -format %wx%h "$out")" = ${size}x$size ] || fail "$model: not ${size}x$size"
    share_=$(covered "$out")
    [ "$share_" -gt 50 ] || fail "$model: the model covers only $share_ per mille"
  done
done

# Files it cannot read: missing, a pipe (which would block a reader), a folder, truncated, a
# header claiming 4 GB, broken text. Each fails at once (the timeout is only a guard) and writes
# nothing.
mkfifo "$dir/pipe.glb"
mkdir "$dir/folder.glb"
head -c 100 "$models/box.glb" >"$dir/cut.glb"
printf 'solid x\nfacet normal 0 0 0\nouter loop\nvertex 1 nan\n' >"$dir/broken.stl"
printf 'v 0 0 0\nf 1 2 3\n' >"$dir/stray.obj"
printf 'glTF\002\0\0\0\377\377\377\377' >"$dir/huge.glb"
for bad in missing.glb pipe.glb folder.glb cut.glb huge.glb broken.stl stray.obj; do
  rm -f "$dir/bad.png"
  thumbnail "$dir/$bad" "$dir/bad.png" 128
  code=$?
  [ $code -eq 124 ] && fail "$bad: the thumbnailer hung"
  [ $code -ne 0 ] || fail "$bad: exit code 0"
  [ -e "$dir/bad.png" ] && fail "$bad: a picture was written"
done
echo ok
