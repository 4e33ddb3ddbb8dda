#!/usr/bin/env bash
# Makes sure the Debian packages a make target needs are installed: installs
# the missing ones when run as root, otherwise prints the exact command. For
# the tests it also puts the pinned npm package of the DOSBox-X machine into
# the build folder (no root needed).
#   scripts/deps.sh build|test|demo|bench|dos-demo|fuzz [BUILD_DIR]
set -euo pipefail

build=(g++ make cmake pkg-config libzip-dev libssl-dev zip unzip binutils)
# The DOS machines of the tests: DOSBox, and DOSBox-X under Node.js (its
# floppy images made with mtools).
dos=(dosbox mtools)
test=("${build[@]}" libgtest-dev libgmock-dev libvterm-dev "${dos[@]}")
bench=("${test[@]}" libbenchmark-dev)
# make fuzz: clang with libFuzzer and the sanitizers' runtimes, and what the
# targets link (the tests' support library reads terminals with libvterm).
fuzz=("${build[@]}" clang-14 libclang-rt-14-dev libvterm-dev)
emulators=emulators@8.4.2

target=${1:-build}
build_dir=${2:-build}
case "$target" in
  build|demo) wanted=("${build[@]}") ;;
  dos-demo) wanted=("${build[@]}" dosbox) ;;
  test) wanted=("${test[@]}") ;;
  bench) wanted=("${bench[@]}") ;;
  fuzz) wanted=("${fuzz[@]}") ;;
  *) echo "usage: $0 build|test|demo|bench|dos-demo|fuzz [BUILD_DIR]" >&2; exit 2 ;;
esac

missing=()
for pkg in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$pkg")
  fi
done
# Node.js may come from elsewhere than Debian; any node and npm will do.
needs_node=false
case "$target" in test|bench) needs_node=true ;; esac
if $needs_node && ! { command -v node && command -v npm; } >/dev/null 2>&1; then
  missing+=(nodejs npm)
fi

if [ ${#missing[@]} -gt 0 ]; then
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
fi

if $needs_node && [ ! -f "$build_dir/npm/node_modules/emulators/package.json" ]; then
  echo "Installing the npm package $emulators into $build_dir/npm"
  mkdir -p "$build_dir/npm"
  npm install --prefix "$build_dir/npm" --no-audit --no-fund --loglevel=error "$emulators" >/dev/null
fi
exit 0
