# Sourced by the ombrix-render tests: a scratch folder removed on exit, fail(), no display (the
# tool must render headless), and pixel IMAGE X Y printing "r,g,b" (with ",a" when WITH_ALPHA=1).
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*"; cat "$dir/err" 2>/dev/null; exit 1; }
unset DISPLAY WAYLAND_DISPLAY
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
pixel() {
  if [ "${WITH_ALPHA:-0}" = 1 ]; then
    convert "$1" -format "%[fx:int(255*u.p{$2,$3}.r)],%[fx:int(255*u.p{$2,$3}.g)],%[fx:int(255*u.p{$2,$3}.b)],%[fx:int(255*u.p{$2,$3}.a)]" info:
  else
    convert "$1" -format "%[fx:int(255*u.p{$2,$3}.r)],%[fx:int(255*u.p{$2,$3}.g)],%[fx:int(255*u.p{$2,$3}.b)]" info:
  fi
}
