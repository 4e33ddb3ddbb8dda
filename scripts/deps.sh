#!/usr/bin/env bash
# Makes sure the Debian packages a make target needs are installed: installs
# the missing ones when run as root, otherwise prints the exact command.
#   scripts/deps.sh build|test|demo|bench
set -euo pipefail

build=(g++ make cmake pkg-config libzip-dev zip unzip)
test=("${build[@]}" binutils libgtest-dev libgmock-dev libvterm-dev)
bench=("${test[@]}" libbenchmark-dev)

case "${1:-build}" in
  build|demo) wanted=("${build[@]}") ;;
  test) wanted=("${test[@]}") ;;
  bench) wanted=("${bench[@]}") ;;
  *) echo "usage: $0 build|test|demo|bench" >&2; exit 2 ;;
esac

missing=()
for pkg in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$pkg")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  echo "Installing missing packages: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "Missing Debian packages. Install them with:" >&2
  echo "  sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
