#!/usr/bin/env bash
# The installer image must start on any Linux system as one file: it may need
# the C library and the dynamic loader, nothing else.
set -euo pipefail
image=${1:?usage: $0 IMAGE}
needed=$(readelf -d "$image" | awk '/\(NEEDED\)/ {gsub(/[][]/, "", $NF); print $NF}')
extra=$(printf '%s\n' "$needed" | grep -v -x -E 'libc\.so\.6|' || true)
if [ -n "$extra" ]; then
  echo "$image needs more than the C library: $extra" >&2
  exit 1
fi
readelf -h "$image" | grep -q 'DYN' || { echo "$image is not a PIE" >&2; exit 1; }
readelf -l "$image" | grep -q 'GNU_RELRO' || { echo "$image has no RELRO" >&2; exit 1; }
if readelf -S "$image" | grep -q '\.symtab'; then echo "$image is not stripped" >&2; exit 1; fi
echo "$image: $(stat -c %s "$image") bytes, needs: $needed"
