#!/bin/bash
# The bash completion against the option table as --help prints it: every option is offered,
# and every option with a fixed set of values offers exactly that set; "--opt=" completes the
# same; files are offered by their model ending, after "--" too.
set -u
render=$1
script=$2
. "$(dirname "$0")/render_session.sh"
# shellcheck disable=SC1090
. "$script"
complete_line() {  # the words of a command line, the last one being completed
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _ombrix_render
  printf '%s\n' "${COMPREPLY[@]}" | sort
}

"$render" --help >"$dir/help" || fail "--help: exit code $?"
# "--name VALUE" and the value set: "One of: a, b." in its help, or the value spelled "a|b".
python3 - "$dir/help" >"$dir/table" <<'PY'
import re, sys
text = open(sys.argv[1]).read().split("\nExit status:")[0]
blocks = re.split(r"\n(?=  -)", text.split("\nOptions:\n")[1])
for block in blocks:
    m = re.match(r"\s+(?:-h, )?(--[a-z-]+)(?: (\S+))?", block)
    flat = " ".join(block.split())
    choices = re.search(r"One of: ([^.]+)\.", flat)
    values = choices.group(1).split(", ") if choices else (
        m.group(2).split("|") if m.group(2) and "|" in m.group(2) and m.group(2).islower() else [])
    print(m.group(1), *values)
PY
[ "$(wc -l <"$dir/table")" -gt 30 ] || fail "the help lists too few options"

cut -d' ' -f1 "$dir/table" | sort >"$dir/options"
complete_line ombrix-render -- >"$dir/offered"
cmp -s "$dir/options" "$dir/offered" || fail "offered options differ: $(diff "$dir/options" "$dir/offered")"
while read -r option values; do
  [ -n "$values" ] || continue
  expected=$(printf '%s\n' $values | sort)
  [ "$(complete_line ombrix-render m.glb "$option" '')" = "$expected" ] || fail "$option: values"
  [ "$(complete_line ombrix-render "$option" = '')" = "$expected" ] || fail "$option=: values"
done <"$dir/table"
[ "$(complete_line ombrix-render --tone-mapping a)" = aces ] || fail "--tone-mapping a"

mkdir "$dir/files" "$dir/files/sub"
touch "$dir/files/a.glb" "$dir/files/B.STL" "$dir/files/notes.txt" "$dir/files/sky.hdr"
cd "$dir/files" || exit 1
[ "$(complete_line ombrix-render '' | tr '\n' ' ')" = "B.STL a.glb sub " ] || fail "model files"
[ "$(complete_line ombrix-render -- '' | tr '\n' ' ')" = "B.STL a.glb sub " ] || fail "files after --"
[ "$(complete_line ombrix-render --hdri '' | tr '\n' ' ')" = "dark outdoor sky.hdr studio sub " ] ||
  fail "--hdri"
echo ok
