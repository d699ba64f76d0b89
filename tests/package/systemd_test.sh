#!/usr/bin/env bash
# systemd_test.sh BUILD_DIR SOURCE_DIR
# The systemd user units as an installation leaves them: installed into a
# temporary prefix they land where the user manager looks for that prefix
# (share/systemd/user; lib/systemd/user under /usr), each listed in
# install_manifest.txt, the service naming the installed banvero-cli; then
# systemd itself reads them (systemd-analyze verify --user, where installed).
set -euo pipefail
build=$1
source_dir=$2
scratch=$(mktemp -d "${TMPDIR:-/tmp}/banvero-units-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
mkdir -m 700 "$scratch/run"
units=(banvero-fleet@.service banvero-settime.timer banvero-program@.timer
  banvero-fleet-check.service banvero-fleet-check.timer banvero-fleet-expire.service banvero-fleet-expire.timer
  banvero-alert@.service)

failures=0
pass() { echo "ok: $*"; }
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# install PREFIX DESTDIR FOLDER: installs and checks the units in FOLDER below it.
check_install() {
  local prefix=$1 destdir=$2 folder=$3
  if ! DESTDIR=$destdir cmake --install "$build" --prefix "$prefix" >"$scratch/install.log" 2>&1; then
    cat "$scratch/install.log"; fail "cmake --install --prefix $prefix"; return
  fi
  for unit in "${units[@]}"; do
    local installed="$destdir$prefix/$folder/$unit"
    if [[ -f "$installed" ]]; then pass "$prefix: $folder/$unit"; else fail "$prefix: $folder/$unit is missing"; fi
    # The manifest names the files as installed, without DESTDIR.
    if grep -qxF "$prefix/$folder/$unit" "$build/install_manifest.txt"; then
      pass "$prefix: $unit in install_manifest.txt"
    else
      fail "$prefix: $prefix/$folder/$unit is not in install_manifest.txt"
    fi
    if grep -qE '^(After|Wants|Requires)=.*network-online' "$installed" 2>/dev/null; then
      fail "$unit waits for network-online.target"
    fi
  done
  local service="$destdir$prefix/$folder/banvero-fleet@.service"
  if grep -qxF "ExecStart=$prefix/bin/banvero-cli fleet \$BANVERO_FLEET" "$service"; then
    pass "$prefix: the service runs $prefix/bin/banvero-cli"
  else
    fail "$prefix: the service's ExecStart: $(grep ExecStart "$service")"
  fi
  local alert="$destdir$prefix/lib/banvero/banvero-alert"
  if [[ -x "$alert" ]] && grep -qxF "ExecStart=$prefix/lib/banvero/banvero-alert %i" \
      "$destdir$prefix/$folder/banvero-alert@.service"; then
    pass "$prefix: the alert service runs the installed banvero-alert"
  else
    fail "$prefix: banvero-alert is missing, not executable or not what banvero-alert@.service runs"
  fi
  for unit in banvero-fleet@.service banvero-fleet-check.service banvero-fleet-expire.service; do
    grep -qxF 'OnFailure=banvero-alert@%n.service' "$destdir$prefix/$folder/$unit" ||
      fail "$prefix: $unit starts no alert when it fails"
  done
}

prefix="$scratch/prefix"
check_install "$prefix" "" share/systemd/user
# The package's prefix: the folder of the system's own user units.
check_install /usr "$scratch/dest" lib/systemd/user
if [[ -e "$scratch/dest/usr/share/systemd/user/banvero-fleet@.service" ]]; then
  fail "/usr: units also in share/systemd/user"
fi

if command -v systemd-analyze >/dev/null; then
  cd "$prefix/share/systemd/user"
  verify() { XDG_RUNTIME_DIR="$scratch/run" systemd-analyze verify --user --man=no "$@"; }
  if verify ./banvero-settime.timer ./banvero-program@morning.timer ./banvero-fleet@settime.service \
      ./banvero-fleet-check.timer ./banvero-fleet-check.service ./banvero-alert@banvero-fleet-check.service.service \
      ./banvero-fleet-expire.timer ./banvero-fleet-expire.service; then
    pass "systemd-analyze verify --user"
  else
    fail "systemd-analyze verify --user"
  fi
  # The check is real: a service whose program is missing is refused.
  sed "s|$prefix/bin|$scratch/nowhere|" banvero-fleet@.service > "$scratch/banvero-fleet@.service"
  if verify "$scratch/banvero-fleet@x.service" 2>/dev/null; then
    fail "systemd-analyze accepted a service without its program"
  fi
else
  echo "note: systemd-analyze is not installed; the units are not verified by systemd"
fi

# The alert program gets the failed unit's name and the failing boards as JSON,
# worked out by the real banvero-cli from a log where board B2 failed.
alert_home="$scratch/alert"
mkdir -p "$alert_home/config/banvero" "$alert_home/state/banvero"
chmod 700 "$alert_home/state" "$alert_home/state/banvero"
printf '%s\n' '{"boards": [{"name": "B1", "port": "/dev/null", "library": 0, "address": 1},' \
  '{"name": "B2", "port": "/dev/null", "library": 0, "address": 2}]}' > "$alert_home/config/banvero/boards.json"
printf '%s\n' '{"time":"2026-12-18T08:00:00+00:00","source":"fleet","command":"settime","board":"B1","port":"/dev/null","address":1,"ok":true,"message":"clock sent"}' \
  '{"time":"2026-12-18T08:00:01+00:00","source":"fleet","command":"settime","board":"B2","port":"/dev/null","address":2,"ok":false,"message":"Device not Respond."}' \
  > "$alert_home/state/banvero/transfers.log"
chmod 600 "$alert_home/state/banvero/transfers.log"
run_alert() {
  XDG_CONFIG_HOME="$alert_home/config" XDG_STATE_HOME="$alert_home/state" \
    BANVERO_CLI="$build/bin/banvero-cli" "$prefix/lib/banvero/banvero-alert" banvero-fleet@settime.service
}
if run_alert; then pass "no alert program: nothing to do"; else fail "banvero-alert failed without an alert program"; fi
cat > "$alert_home/config/banvero/alert" <<ALERT
#!/bin/sh
{ echo "unit \$1"; cat; } > "$alert_home/received"
ALERT
chmod 644 "$alert_home/config/banvero/alert"
run_alert
[[ ! -e "$alert_home/received" ]] && pass "an alert program that is not executable is not run" ||
  fail "banvero-alert ran an alert program that is not executable"
chmod 777 "$alert_home/config/banvero/alert"
if ! run_alert 2>"$alert_home/refused" && [[ ! -e "$alert_home/received" ]] &&
    grep -q "may be changed by other users" "$alert_home/refused"; then
  pass "an alert program others may change is refused"
else
  fail "banvero-alert ran or did not refuse an alert program others may change"
fi
chmod 755 "$alert_home/config/banvero/alert"
if run_alert && [[ "$(head -n 1 "$alert_home/received")" == "unit banvero-fleet@settime.service" ]] &&
    tail -n +2 "$alert_home/received" | python3 -c '
import json, sys
boards = json.load(sys.stdin)
sys.exit(0 if [b["board"] for b in boards] == ["B2"] and boards[0]["state"] == "unreachable" else 1)'; then
  pass "the alert program got the unit and the failing board"
else
  fail "the alert program got: $(cat "$alert_home/received" 2>/dev/null)"
fi

# Each example argument file gives the service its one variable.
for conf in "$source_dir"/systemd/*.conf; do
  grep -q '^BANVERO_FLEET=[a-z]' "$conf" || fail "$conf sets no BANVERO_FLEET"
done
echo "$failures failure(s)"
[[ $failures -eq 0 ]]
