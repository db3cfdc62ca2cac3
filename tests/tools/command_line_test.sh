#!/bin/bash
# Both programs' command lines as a person types them: each row is the exit code, the stream and
# the first line it prints (a glob), and the arguments. No display: help, the version and a
# mistake end before any window or OpenGL.
set -u
render=$1
viewer=$2
corpus=$3
. "$(dirname "$0")/render_session.sh"
box=$corpus/models/BoxVertexColors.glb
cp "$box" "$dir/-x.glb"
printf 'not a model' >"$dir/bad.glb"
cd "$dir" || exit 1

check() {  # CODE STREAM FIRST-LINE PROGRAM ARGS...
  local code=$1 stream=$2 first=$3
  shift 3
  timeout 300 "$@" >"$dir/out" 2>"$dir/err"
  local got=$?
  local line
  line=$(head -n 1 "$dir/$stream")
  [ "$got" -eq "$code" ] || fail "$(basename "$1") ${*:2}: exit code $got, not $code"
  # shellcheck disable=SC2053
  [[ $line == $first ]] || fail "$(basename "$1") ${*:2}: first line '$line', not '$first'"
}

for program in "$render" "$viewer"; do
  name=$(basename "$program")
  check 0 out "Usage: $name *" "$program" --help
  check 0 out "Usage: $name *" "$program" -h
  check 0 out "Usage: $name *" "$program" x.glb --help
  check 0 out "$name [0-9]*.[0-9]*.[0-9]*" "$program" --version
  check 2 err "$name: unknown option --nonsense" "$program" --nonsense
  check 2 err "$name: unknown option --hepl (did you mean --help?)" "$program" --hepl
  check 2 err "$name: unknown option -x.glb" "$program" -x.glb
  check 2 err "$name: --help takes no value" "$program" --help=yes
  [ "$(wc -l <"$dir/err")" -eq 2 ] || fail "$name: a mistake takes more than two lines"
  grep -qx "Try '$name --help' for more information." "$dir/err" || fail "$name: no hint"
done

check 2 err "ombrix-render: --out needs a value (FILE.png)" "$render" "$box" --out
check 2 err "ombrix-render: --size takes WIDTHxHEIGHT or SIZE, each 1 to 16384" \
  "$render" "$box" --out x.png --size 0
check 2 err "ombrix-render: --tone-mapping takes none, aces, filmic, reinhard, not 'hdr'" \
  "$render" "$box" --info --tone-mapping hdr
check 2 err "ombrix-render: --out takes one model; use --out-dir DIR for several" \
  "$render" "$box" "$box" --out x.png
check 2 err "ombrix-render: no model" "$render" --info
check 2 err "ombrix-render: --jobs takes a number from 1 to 64" "$render" "$box" --out-dir o --jobs 0
check 0 out "{" "$render" --info -- -x.glb
check 0 out "[" "$render" --info "$box" ./-x.glb
check 1 out "[" "$render" --info "$box" bad.glb
check 0 err "\[1/2\] BoxVertexColors.glb -> o/BoxVertexColors.png (*ms)" \
  "$render" --out-dir o --size 64 -- "$box" -x.glb
[ -f o/BoxVertexColors.png ] && [ -f o/-x.png ] || fail "the batch did not write both pictures"
check 1 err "\[1/3\] bad.glb: failed: *" "$render" --out-dir o2 --size 64 bad.glb "$box" missing.glb
[ -f o2/BoxVertexColors.png ] || fail "the batch stopped at the bad file"
[ ! -e o2/bad.png ] || fail "a picture was written for the bad file"
grep -q "^ombrix-render: 1 of 3 rendered in .*, 2 failed: bad.glb missing.glb$" "$dir/err" ||
  fail "no summary"
echo ok
