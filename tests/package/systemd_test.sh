#!/usr/bin/env bash
# The shipped systemd user units, as systemd itself reads them: the template
# service (pointed at the built banvero-cli), the nightly clock timer and the
# program timer, each checked by systemd-analyze verify. A unit that fails to
# parse, names a missing program or a timer without a valid time fails here.
set -euo pipefail
source_dir=$1
program_dir=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
units="$scratch/units"
mkdir -p "$units" "$scratch/run"
chmod 700 "$scratch/run"
sed "s|@BANVERO_BINDIR@|$program_dir|" "$source_dir/systemd/banvero-fleet@.service.in" > "$units/banvero-fleet@.service"
cp "$source_dir"/systemd/*.timer "$units/"
if grep -q '@[A-Z_]*@' "$units/banvero-fleet@.service"; then
  echo "an unreplaced variable is left in the service"; exit 1
fi
cd "$units"
verify() { XDG_RUNTIME_DIR="$scratch/run" systemd-analyze verify --user --man=no "$@"; }
verify ./banvero-settime.timer ./banvero-program@morning.timer ./banvero-fleet@settime.service
# The check is real: a service whose program is missing is refused.
sed "s|$program_dir|$scratch/nowhere|" banvero-fleet@.service > "$scratch/banvero-fleet@.service"
if verify "$scratch/banvero-fleet@x.service" 2>/dev/null; then
  echo "systemd-analyze accepted a service without its program"; exit 1
fi
# Each example argument file gives the service its one variable.
for conf in "$source_dir"/systemd/*.conf; do
  grep -q '^BANVERO_FLEET=[a-z]' "$conf" || { echo "$conf sets no BANVERO_FLEET"; exit 1; }
done
echo "systemd units verified"
