#!/bin/bash
# A manual page against the program's --help: every option, every value of a fixed set and
# every exit code that --help prints is in the page, and the page formats without warnings.
set -u
program=$1
page=$2
. "$(dirname "$0")/render_session.sh"
"$program" --help >"$dir/help" || fail "--help: exit code $?"
# The page's text with troff's escaped dashes and fonts taken out.
sed -e 's/\\-/-/g' -e 's/\\f[BIRP]//g' "$page" >"$dir/page"
options=$(grep -oE '^  (-h, )?--[a-z-]+' "$dir/help" | grep -oE -- '--[a-z-]+')
[ "$(echo "$options" | wc -l)" -ge 2 ] || fail "no options in --help"
for option in $options; do
  grep -qE -- "^\.(B|BI|BR) (.* )?$option( |$)" "$dir/page" || fail "$option is not described in $page"
done
for value in $(tr '\n' ' ' <"$dir/help" | sed 's/  */ /g' | grep -oE 'One of: [^.]+' |
  sed 's/One of: //; s/,//g'); do
  grep -qw -- "$value" "$dir/page" || fail "the value $value is not in $page"
done
for code in $(sed -n '/^Exit status:/,/^$/p' "$dir/help" | grep -oE '^  [0-9]+'); do
  sed -n '/^\.SH EXIT STATUS/,/^\.SH/p' "$dir/page" | grep -qx "\.B $code" ||
    fail "exit code $code is not in $page"
done
if command -v groff >/dev/null; then
  LC_ALL=C.UTF-8 groff -man -Tutf8 -ww -z "$page" 2>"$dir/err" || fail "groff failed"
  [ -s "$dir/err" ] && fail "groff warns"
fi
echo ok
