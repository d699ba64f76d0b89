# x11_editor_session.sh: sourced by the tests that drive the editor with real
# key presses. A scratch home, a headless X server of its own choosing with a
# window manager, and helpers: pass/fail, screenshots, keys, typed text,
# windows by title, and the editor started with its first window found.
# Screenshots and logs stay in the scratch folder when a check fails (or
# always with BANVERO_KEEP_SCRATCH set).

failures=0
pass() { echo "   ok: $*"; }
fail() {
  echo "   FAILED: $*"
  failures=$((failures + 1))
}

scratch=$(mktemp -d "${TMPDIR:-/tmp}/banvero-keys-XXXXXX")
pids=()
x11_cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  if ((failures == 0)) && [[ -z "${BANVERO_KEEP_SCRATCH:-}" ]]; then
    rm -rf "$scratch"
  else
    echo "   screenshots and logs kept in $scratch"
  fi
}
trap x11_cleanup EXIT

export HOME=$scratch/home XDG_CONFIG_HOME=$scratch/config XDG_STATE_HOME=$scratch/state
export XDG_RUNTIME_DIR=$scratch/run XDG_DATA_HOME=$scratch/data
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_STATE_HOME" "$XDG_DATA_HOME" "$scratch/files"
mkdir -m 0700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM QT_QPA_PLATFORMTHEME WAYLAND_DISPLAY BROWSER DEFAULT_BROWSER
# Window titles and keys are the English ones: no language from the developer's environment.
unset LANGUAGE LC_ALL LC_MESSAGES
export LANG=C.UTF-8

# A display number of the server's own choosing, so parallel tests never meet.
x11_start() {
  exec 3>"$scratch/display"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >"$scratch/xvfb.log" 2>&1 &
  pids+=($!)
  exec 3>&-
  for _ in $(seq 100); do [[ -s "$scratch/display" ]] && break; sleep 0.1; done
  if [[ ! -s "$scratch/display" ]]; then
    fail "Xvfb did not start: $(cat "$scratch/xvfb.log")"
    exit 1
  fi
  export DISPLAY=":$(head -n 1 "$scratch/display")"
  openbox --sm-disable >"$scratch/openbox.log" 2>&1 &
  pids+=($!)
  sleep 1
}

shot=0
screenshot() {
  shot=$((shot + 1))
  import -window root "$scratch/$(printf '%02d' "$shot")-$1.png" 2>/dev/null || true
}

# Visible windows of the editor whose title is exactly $1.
windows_named() { xdotool search --all --onlyvisible --pid "$editor_pid" --name "^$1\$" 2>/dev/null; }
wait_for_count() {  # NAME COUNT: until that many such windows show (10 s)
  for _ in $(seq 100); do
    [[ $(windows_named "$1" | wc -l) -eq $2 ]] && return 0
    sleep 0.1
  done
  return 1
}
keys() { xdotool key --delay 60 "$@"; sleep 0.4; }
type_text() { xdotool type --delay 15 -- "$1"; sleep 0.3; }

# editor_start [ENV=VALUE...] -- EDITOR [ARGS...]: sets editor_pid and main
# (its first visible window, activated), or fails the test.
editor_start() {
  local environment=()
  while [[ $# -gt 0 && "$1" != "--" ]]; do
    environment+=("$1")
    shift
  done
  shift
  env "${environment[@]}" QT_QPA_PLATFORM=xcb "$@" >"$scratch/editor.log" 2>&1 &
  editor_pid=$!
  pids+=("$editor_pid")
  main=
  for _ in $(seq 300); do
    main=$(xdotool search --onlyvisible --pid "$editor_pid" 2>/dev/null | head -n 1)
    [[ -n "$main" ]] && break
    sleep 0.1
  done
  if [[ -z "$main" ]]; then
    fail "the editor showed no window: $(cat "$scratch/editor.log")"
    exit 1
  fi
  sleep 1
  xdotool windowactivate --sync "$main" 2>/dev/null
}

x11_finish() {
  if ((failures > 0)); then
    echo "editor log:"
    cat "$scratch/editor.log"
    exit 1
  fi
  echo "all checks passed"
}
