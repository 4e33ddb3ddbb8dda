#!/usr/bin/env bash
# The core's objects, linked together, may need from outside only what a
# freestanding C++ compiler emits on its own: memcpy, memset, memmove, memcmp.
set -euo pipefail
[ $# -gt 0 ] || { echo "usage: $0 OBJECT..." >&2; exit 2; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
ld -r -o "$tmp/core.o" "$@"
undefined=$(nm -u "$tmp/core.o" | awk '{print $NF}' | grep -v -x -E 'memcpy|memset|memmove|memcmp' || true)
if [ -n "$undefined" ]; then
  echo "the core needs symbols from outside itself:" >&2
  echo "$undefined" >&2
  exit 1
fi
echo "core objects: $# linked, nothing needed beyond memcpy/memset/memmove/memcmp"
