#!/bin/sh
# ombrix-render --camera N: a camera without zfar cuts nothing however far the model lies, and a
# camera made for another aspect ratio keeps the view's aspect (yfov kept, nothing stretched).
set -u
tool=$1
. "$(dirname "$0")/render_session.sh"
# The red quad's extent in pixels: width and height of what differs from the background.
extent() { convert "$1" -fuzz 20% -trim -format "%w %h" info:; }

# A red 400 x 400 quad 1100 units down the camera's -Z; camera: yfov 0.5, znear 1, no zfar.
base64 -d >"$dir/far.glb" <<'END'
Z2xURgIAAADwAgAAmAIAAEpTT057ImFzc2V0Ijp7InZlcnNpb24iOiIyLjAifSwic2NlbmUiOjAsInNjZW5lcyI6W3sibm9k
ZXMiOlswLDFdfV0sIm5vZGVzIjpbeyJtZXNoIjowfSx7ImNhbWVyYSI6MH1dLCJjYW1lcmFzIjpbeyJ0eXBlIjoicGVyc3Bl
Y3RpdmUiLCJwZXJzcGVjdGl2ZSI6eyJ5Zm92IjowLjUsInpuZWFyIjoxfX1dLCJtZXNoZXMiOlt7InByaW1pdGl2ZXMiOlt7
ImF0dHJpYnV0ZXMiOnsiUE9TSVRJT04iOjB9LCJpbmRpY2VzIjoxLCJtYXRlcmlhbCI6MH1dfV0sIm1hdGVyaWFscyI6W3si
cGJyTWV0YWxsaWNSb3VnaG5lc3MiOnsiYmFzZUNvbG9yRmFjdG9yIjpbMSwwLDAsMV19LCJkb3VibGVTaWRlZCI6dHJ1ZX1d
LCJidWZmZXJzIjpbeyJieXRlTGVuZ3RoIjo2MH1dLCJidWZmZXJWaWV3cyI6W3siYnVmZmVyIjowLCJieXRlT2Zmc2V0Ijow
LCJieXRlTGVuZ3RoIjo0OH0seyJidWZmZXIiOjAsImJ5dGVPZmZzZXQiOjQ4LCJieXRlTGVuZ3RoIjoxMn1dLCJhY2Nlc3Nv
cnMiOlt7ImJ1ZmZlclZpZXciOjAsImNvbXBvbmVudFR5cGUiOjUxMjYsImNvdW50Ijo0LCJ0eXBlIjoiVkVDMyIsIm1pbiI6
Wy0yMDAsLTIwMCwtMTEwMF0sIm1heCI6WzIwMCwyMDAsLTExMDBdfSx7ImJ1ZmZlclZpZXciOjEsImNvbXBvbmVudFR5cGUi
OjUxMjMsImNvdW50Ijo2LCJ0eXBlIjoiU0NBTEFSIn1dfSAgPAAAAEJJTgAAAEjDAABIwwCAicQAAEhDAABIwwCAicQAAEhD
AABIQwCAicQAAEjDAABIQwCAicQAAAEAAgAAAAIAAwA=
END
# A red 2 x 2 quad 10 units away; camera: yfov 0.5, aspectRatio 1.0, zfar 100.
base64 -d >"$dir/square.glb" <<'END'
Z2xURgIAAAAAAwAAqAIAAEpTT057ImFzc2V0Ijp7InZlcnNpb24iOiIyLjAifSwic2NlbmUiOjAsInNjZW5lcyI6W3sibm9k
ZXMiOlswLDFdfV0sIm5vZGVzIjpbeyJtZXNoIjowfSx7ImNhbWVyYSI6MH1dLCJjYW1lcmFzIjpbeyJ0eXBlIjoicGVyc3Bl
Y3RpdmUiLCJwZXJzcGVjdGl2ZSI6eyJ5Zm92IjowLjUsInpuZWFyIjoxLCJ6ZmFyIjoxMDAsImFzcGVjdFJhdGlvIjoxLjB9
fV0sIm1lc2hlcyI6W3sicHJpbWl0aXZlcyI6W3siYXR0cmlidXRlcyI6eyJQT1NJVElPTiI6MH0sImluZGljZXMiOjEsIm1h
dGVyaWFsIjowfV19XSwibWF0ZXJpYWxzIjpbeyJwYnJNZXRhbGxpY1JvdWdobmVzcyI6eyJiYXNlQ29sb3JGYWN0b3IiOlsx
LDAsMCwxXX0sImRvdWJsZVNpZGVkIjp0cnVlfV0sImJ1ZmZlcnMiOlt7ImJ5dGVMZW5ndGgiOjYwfV0sImJ1ZmZlclZpZXdz
IjpbeyJidWZmZXIiOjAsImJ5dGVPZmZzZXQiOjAsImJ5dGVMZW5ndGgiOjQ4fSx7ImJ1ZmZlciI6MCwiYnl0ZU9mZnNldCI6
NDgsImJ5dGVMZW5ndGgiOjEyfV0sImFjY2Vzc29ycyI6W3siYnVmZmVyVmlldyI6MCwiY29tcG9uZW50VHlwZSI6NTEyNiwi
Y291bnQiOjQsInR5cGUiOiJWRUMzIiwibWluIjpbLTEsLTEsLTEwXSwibWF4IjpbMSwxLC0xMF19LHsiYnVmZmVyVmlldyI6
MSwiY29tcG9uZW50VHlwZSI6NTEyMywiY291bnQiOjYsInR5cGUiOiJTQ0FMQVIifV19IDwAAABCSU4AAACAvwAAgL8AACDB
AACAPwAAgL8AACDBAACAPwAAgD8AACDBAACAvwAAgD8AACDBAAABAAIAAAACAAMA
END

"$tool" "$dir/far.glb" --out "$dir/far.png" --size 200x150 --camera 0 --grid off \
  --view-mode albedo --no-aa 2>"$dir/err" || fail "far: exit code $?"
[ "$(pixel "$dir/far.png" 100 75)" = "255,0,0" ] || fail "far quad cut: $(pixel "$dir/far.png" 100 75)"

"$tool" "$dir/square.glb" --out "$dir/square.png" --size 800x600 --camera 0 --grid off \
  --view-mode albedo --no-aa 2>"$dir/err" || fail "square: exit code $?"
set -- $(extent "$dir/square.png")
# Half height 1 / (10 tan 0.25) of the view's half height 300: 235 pixels, as wide as high.
[ "$2" -ge 232 ] && [ "$2" -le 238 ] || fail "height $2, not 235"
[ "$1" -ge $(($2 - 2)) ] && [ "$1" -le $(($2 + 2)) ] || fail "stretched: $1 x $2"
echo ok
