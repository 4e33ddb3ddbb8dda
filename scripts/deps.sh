#!/usr/bin/env bash
# Makes sure the Debian packages a make target needs are installed: installs
# the missing ones when run as root, otherwise prints the exact command. For
# the tests and the browser page it also puts the pinned npm packages into
# the build folder (no root needed): the emulator of the DOSBox-X machine and
# of the page, and for the tests the driver of headless Chromium.
#   scripts/deps.sh build|test|demo|bench|dos-demo|fuzz|try [BUILD_DIR]
set -euo pipefail

build=(g++ make cmake pkg-config libzip-dev libssl-dev zip unzip binutils)
# The DOS machines of the tests: DOSBox, and DOSBox-X under Node.js (its
# floppy images made with mtools).
dos=(dosbox mtools)
# The page of make try: served by python3; tested in headless Chromium.
try=("${build[@]}" python3)
# The kill-at-every-rename test of the host installer.
trace=(strace)
test=("${build[@]}" libgtest-dev libgmock-dev libvterm-dev "${dos[@]}" python3 chromium "${trace[@]}")
bench=("${test[@]}" libbenchmark-dev)
# make fuzz: clang with libFuzzer and the sanitizers' runtimes, and what the
# targets link (the tests' support library reads terminals with libvterm).
fuzz=("${build[@]}" clang-14 libclang-rt-14-dev libvterm-dev)
# puppeteer-core 24 is the last line that runs on Node 20 (25 wants 22).
npm_pinned=(emulators@8.4.2 puppeteer-core@24.43.1)

target=${1:-build}
build_dir=${2:-build}
case "$target" in
  build|demo) wanted=("${build[@]}") ;;
  dos-demo) wanted=("${build[@]}" dosbox) ;;
  test) wanted=("${test[@]}") ;;
  bench) wanted=("${bench[@]}") ;;
  fuzz) wanted=("${fuzz[@]}") ;;
  try) wanted=("${try[@]}") ;;
  *) echo "usage: $0 build|test|demo|bench|dos-demo|fuzz|try [BUILD_DIR]" >&2; exit 2 ;;
esac

missing=()
for pkg in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$pkg")
  fi
done
# Node.js may come from elsewhere than Debian; any node and npm will do.
needs_node=false
case "$target" in test|bench|try) needs_node=true ;; esac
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

# Each pinned package at its version, or all of them installed afresh.
npm_missing=false
for pinned in "${npm_pinned[@]}"; do
  name=${pinned%@*}
  json="$build_dir/npm/node_modules/$name/package.json"
  if [ ! -f "$json" ] || ! grep -q "\"version\": \"${pinned##*@}\"" "$json"; then npm_missing=true; fi
done
if $needs_node && $npm_missing; then
  echo "Installing the npm packages ${npm_pinned[*]} into $build_dir/npm"
  mkdir -p "$build_dir/npm"
  npm install --prefix "$build_dir/npm" --save-exact --no-audit --no-fund --loglevel=error "${npm_pinned[@]}" >/dev/null
fi
exit 0
