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
units=(banvero-fleet@.service banvero-settime.timer banvero-program@.timer)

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
  if verify ./banvero-settime.timer ./banvero-program@morning.timer ./banvero-fleet@settime.service; then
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

# Each example argument file gives the service its one variable.
for conf in "$source_dir"/systemd/*.conf; do
  grep -q '^BANVERO_FLEET=[a-z]' "$conf" || fail "$conf sets no BANVERO_FLEET"
done
echo "$failures failure(s)"
[[ $failures -eq 0 ]]
