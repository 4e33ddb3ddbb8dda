#!/usr/bin/env bash
# Starts the DOS release in a DOSBox window: a fresh scratch folder holding
# WM3000A3.EXE and WM3000A3.ZIP is drive C:, and the installer runs there.
# Type EXIT at the DOS prompt to close DOSBox. Needs a display.
#   scripts/dos-demo.sh [BUILD_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)

scratch=$(mktemp -d /tmp/WMDOS.XXX)
cp "$build/dos-release/WM3000A3.EXE" "$build/dos-release/WM3000A3.ZIP" "$scratch/"
cat > "$scratch/dosbox.conf" <<CONF
[autoexec]
mount c "$scratch"
c:
WM3000A3.EXE
CONF
echo "DOS demo in $scratch (drive C: in DOSBox). A good installation directory: C:\\WENDMOOR"
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: not starting DOSBox. Start it yourself with: dosbox -conf $scratch/dosbox.conf" >&2
  exit 1
fi
exec dosbox -conf "$scratch/dosbox.conf"
