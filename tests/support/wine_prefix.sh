# Sourced by the tests that run Windows programs under Wine: a scratch folder
# with a fresh 64-bit prefix of its own (never the user's), quiet Wine, the
# wine and wineserver programs, and the pass/fail counters.
# Usage: wine_test_setup NAME [keep-display]
wine_test_setup() {
  scratch=$(mktemp -d "${TMPDIR:-/tmp}/banvero-$1-XXXXXX")
  export HOME="$scratch/home"
  export WINEPREFIX="$HOME/prefix"
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml="
  export WINEARCH=win64
  export LC_ALL=C.UTF-8
  unset WAYLAND_DISPLAY
  [[ "${2:-}" == keep-display ]] || unset DISPLAY
  mkdir -p "$HOME"
  wine=$(command -v wine || true)
  wineserver=$(command -v wineserver || command -v wineserver-stable || echo /usr/lib/wine/wineserver)
  failures=0
}

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
pass() { echo "ok: $*"; }
