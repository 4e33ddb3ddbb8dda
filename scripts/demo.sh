#!/usr/bin/env bash
# Builds a demo release from demo/release, wraps it in a stamped WM3000A3.ZIP,
# and starts the installer in your terminal in a fresh scratch folder.
#   scripts/demo.sh [BUILD_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)

# A valid DOS 8.3 name, since the installer reaches the folder by its DOS path.
scratch=$(mktemp -d /tmp/WMDEMO.XXX)
"$build/wmrelease" pack "$build/wminstall" "$here/demo/release" "$scratch/WM3000A3.EXE" >/dev/null
(cd "$scratch" && zip -qX WM3000A3.ZIP WM3000A3.EXE)
"$build/wmrelease" stamp "$scratch/WM3000A3.ZIP" >/dev/null

dos_scratch="C:$(printf '%s' "$scratch" | tr '/' '\\')"
cat <<TXT
Wendmoor 3000 installer demo
  scratch folder: $scratch  (holds WM3000A3.ZIP and the installer WM3000A3.EXE)
  as DOS sees it: $dos_scratch
  Type AGREE on the terms screen; F10 accepts, Esc cancels or skips.
  A good installation directory: $dos_scratch\\WENDMOOR
  Run 'make demo' again for a fresh folder; delete old ones with: rm -rf /tmp/WMDEMO.*
TXT
if [ -t 0 ] && [ -z "${CI:-}" ]; then
  printf 'Press Enter to start... '
  read -r _
  cd "$scratch"
  exec ./WM3000A3.EXE
fi
echo "(no terminal on standard input: not starting the installer; run it with: cd $scratch && ./WM3000A3.EXE)"
