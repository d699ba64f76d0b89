# Sourced by the tests that run Windows programs under Wine: a scratch folder
# with a fresh 64-bit prefix of its own (never the user's), quiet Wine, the
# wine and wineserver programs, the pass/fail counters, and one tear-down for
# all of it however the test ends.
#
#   wine_test_setup NAME [keep-display]   scratch folder, prefix, traps
#   wine_require PROGRAM|FILE...          FAIL and exit 1 when one is missing
#   wine_start_display                    a headless X server of its own; DISPLAY
#   wine_boot                             the prefix made (wineboot -i), or copied
#                                         from $BANVERO_WINE_TEMPLATE, a prefix
#                                         booted once for all tests of a build
#   wine_run ARGS...                      wine with a time limit
#   wine_settle                           waits (up to 300 s) until every program
#                                         of the prefix has ended
#   wine_server_restart                   ends the prefix's server and waits for it
#   winpath PATH                          the Windows name of a Linux path
#   wine_window_named REGEX [PID]         a visible window's id (up to 120 s,
#                                         less when PID ends)
#   wine_test_finish                      the summary line; exits with the verdict
#
# A test that has more to end (a board, a server) defines wine_test_cleanup;
# the tear-down calls it first. $program_pid, when set, is killed.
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
  wine_started=$SECONDS
  xvfb_pid=
  program_pid=
  trap wine_test_teardown EXIT
  trap 'exit 130' INT TERM HUP
}

wine_test_teardown() {
  if declare -F wine_test_cleanup >/dev/null; then wine_test_cleanup; fi
  [[ -n "$program_pid" ]] && kill "$program_pid" 2>/dev/null
  # Ends only the server of our own prefix.
  if [[ -d "$WINEPREFIX" ]]; then "$wineserver" -k >/dev/null 2>&1 || true; fi
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null
  chmod -R u+w "$scratch" 2>/dev/null
  rm -rf "$scratch"
}

wine_require() {
  [[ -n "$wine" ]] || { echo "FAIL: wine is not installed"; exit 1; }
  local need
  for need in "$@"; do
    if [[ "$need" == */* ]]; then
      [[ -e "$need" ]] || { echo "FAIL: missing $need"; exit 1; }
    else
      command -v "$need" >/dev/null 2>&1 || { echo "FAIL: $need is not installed"; exit 1; }
    fi
  done
}

wine_start_display() {
  echo "-- headless X server"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$scratch/display" 2>"$scratch/xvfb.log" &
  xvfb_pid=$!
  local _
  for _ in $(seq 100); do
    [[ -s "$scratch/display" ]] && break
    sleep 0.1
  done
  [[ -s "$scratch/display" ]] || { cat "$scratch/xvfb.log"; echo "FAIL: Xvfb did not start"; exit 1; }
  export DISPLAY=":$(tr -d '\n' <"$scratch/display")"
}

wine_boot() {
  echo "-- wine prefix in $WINEPREFIX"
  if [[ -n "${BANVERO_WINE_TEMPLATE:-}" ]]; then
    wine_template_ready || { echo "FAIL: the shared Wine prefix could not be booted"; exit 1; }
    cp -a "$BANVERO_WINE_TEMPLATE/prefix" "$WINEPREFIX" || { echo "FAIL: copying the shared Wine prefix"; exit 1; }
    echo "   prefix copied from the booted one after $((SECONDS - wine_started)) s"
    return
  fi
  timeout 180 "$wine" wineboot -i >"$scratch/wineboot.log" 2>&1 ||
    { cat "$scratch/wineboot.log"; echo "FAIL: wineboot"; exit 1; }
  echo "   prefix ready after $((SECONDS - wine_started)) s"
}

# Boots the shared prefix once (under a lock, so tests run side by side wait
# for the first) and again only when Wine's version changed. Its server has
# ended before it counts as ready, so every copy holds the flushed registry.
wine_template_ready() {
  local template=$BANVERO_WINE_TEMPLATE version
  version=$("$wine" --version 2>/dev/null) || return 1
  mkdir -p "$template" || return 1
  (
    flock 8
    [[ -f "$template/stamp" && "$(cat "$template/stamp")" == "$version" ]] && exit 0
    chmod -R u+w "$template/prefix" 2>/dev/null
    rm -rf "$template/prefix" "$template/home" "$template/stamp"
    mkdir -p "$template/home"
    export HOME="$template/home" WINEPREFIX="$template/prefix"
    timeout 180 "$wine" wineboot -i >"$template/wineboot.log" 2>&1 || { cat "$template/wineboot.log"; exit 1; }
    timeout 120 "$wineserver" -w >/dev/null 2>&1 || exit 1
    echo "$version" >"$template/stamp"
  ) 8>"$template/lock"
}

wine_run() { timeout 120 "$wine" "$@"; }
wine_settle() { timeout 300 "$wineserver" -w >/dev/null 2>&1; }
wine_server_restart() {
  "$wineserver" -k >/dev/null 2>&1
  wine_settle
}
winpath() { printf 'Z:%s' "${1//\//\\}"; }

wine_window_named() {
  local window _ pid=${2:-}
  for _ in $(seq 240); do
    window=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1)
    [[ -n "$window" ]] && { echo "$window"; return 0; }
    [[ -n "$pid" ]] && ! kill -0 "$pid" 2>/dev/null && return 1
    sleep 0.5
  done
  return 1
}

wine_test_finish() {
  echo "-- $failures failed, $((SECONDS - wine_started)) s"
  ((failures == 0))
  exit
}

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
pass() { echo "ok: $*"; }
