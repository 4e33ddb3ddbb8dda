#!/usr/bin/env bash
# The DOS figures of `make bench`: the DOS image's integrity test and
# extraction timed in DOSBox in the emulated BIOS clock's ticks (18.2 a
# second), at a fixed emulated speed, so the figures do not depend on how
# fast or busy this machine is. Prints table rows for bench/run.sh:
#   bench/dos.sh BUILD_DIR WORK_DIR
# Each figure is a run less the same run without the step: the integrity
# test is "test" less "skip" (F10 against Esc on the release archive screen),
# the extraction a new installation less "skip".
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$1
work=$2
cycles=25000            # DOSBox cycles per emulated millisecond: about a 486DX2-66
archive_bytes=3000000   # a large release archive of the time, three 1.2 MB floppies' worth
big_entry=65536         # each of the eighteen files of the larger release

row() { printf '| %s | %s | %s | %s | %s |\n' "$@"; }
na() { printf 'n/a (%s)' "$1"; }

if ! command -v dosbox >/dev/null; then
  row "DOS" "integrity test and extraction in DOSBox" "$(na "dosbox not installed")" "" ""
  exit 0
fi

# Eighteen files of big_entry pseudo-random bytes each.
big_files=$work/dos-big
mkdir -p "$big_files"
for name in $(ls "$here/demo/release"); do
  head -c "$big_entry" /dev/urandom > "$big_files/$name"
done

# The release of an image with the given entry files, in a folder that is
# drive C:, with a stamped archive of archive_bytes holding the release.
prepare() {
  local image=$1 files=$2 c=$3
  mkdir -p "$c"
  "$build/wmrelease" pack "$image" "$files" "$c/WM3000A3.EXE" >/dev/null
  head -c $((archive_bytes - $(stat -c %s "$c/WM3000A3.EXE") - 300)) /dev/urandom > "$c/FILLER.DAT"
  (cd "$c" && zip -q -0 -X WM3000A3.ZIP WM3000A3.EXE FILLER.DAT && rm FILLER.DAT)
  "$build/wmrelease" stamp "$c/WM3000A3.ZIP" >/dev/null
  cp "$build/bench/ticks.com" "$c/TICKS.COM"
  printf ' AGREE\r\033\033' > "$c/SKIP.IN"
  printf ' AGREE\r\000\104\033' > "$c/TEST.IN"
  printf ' AGREE\r\033C:\\WENDMOOR\000\104' > "$c/INST.IN"
  printf '@echo off\r\ncls\r\nC:\\TICKS.COM\r\nC:\\WM3000A3.EXE < C:\\SKIP.IN\r\nC:\\TICKS.COM\r\nC:\\WM3000A3.EXE < C:\\TEST.IN\r\nC:\\TICKS.COM\r\nC:\\WM3000A3.EXE < C:\\INST.IN\r\nC:\\TICKS.COM\r\n' > "$c/RUN.BAT"
  cat > "$c/../$(basename "$c").conf" <<CONF
[dosbox]
machine=svga_s3
memsize=16
[cpu]
core=normal
cycles=fixed $cycles
[mixer]
nosound=true
[speaker]
pcspeaker=false
[autoexec]
@echo off
mount c "$c" > NUL
c:
call C:\\RUN.BAT
exit
CONF
}

# The four tick counts of one machine, as numbers.
ticks() {
  local c=$1
  SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy HOME="$work" timeout 600 \
    dosbox -conf "$c/../$(basename "$c").conf" -noconsole >/dev/null 2>&1 || true
  tr -d '\r' < "$c/TICKS.TXT" | while read -r hex; do printf '%d\n' "0x$hex"; done
}

# test less skip, and installation less skip, in ticks.
figures() {
  local t
  mapfile -t t < <(ticks "$1")
  [ ${#t[@]} -eq 4 ] || { echo "- -"; return; }
  echo "$(((t[2] - t[1]) - (t[1] - t[0]))) $(((t[3] - t[2]) - (t[1] - t[0])))"
}

seconds() { awk -v t="$1" 'BEGIN { printf "%.2f s", t / 18.2065 }'; }

prepare "$build/wminstall-dos.exe" "$here/demo/release" "$work/dos-fast"
prepare "$build/wminstall-dos-ref.exe" "$here/demo/release" "$work/dos-ref"
prepare "$build/wminstall-dos.exe" "$big_files" "$work/dos-big-fast"
read -r fast_test fast_demo < <(figures "$work/dos-fast")
read -r ref_test _ < <(figures "$work/dos-ref")
read -r _ fast_big < <(figures "$work/dos-big-fast")

what="DOS, DOSBox cycles=fixed $cycles: integrity test of a $archive_bytes-byte archive (ticks)"
if [ "$fast_test" != "-" ] && [ "$ref_test" != "-" ] && [ "$fast_test" -gt 0 ]; then
  row "Integrity test" "$what" "$fast_test ($(seconds "$fast_test"))" \
    "byte-at-a-time reference: $ref_test ($(seconds "$ref_test"))" \
    "$(awk -v a="$ref_test" -v b="$fast_test" 'BEGIN { printf "%.2fx", a / b }')"
else
  row "Integrity test" "$what" "$(na "a DOSBox run did not finish")" "" ""
fi
row "Extraction" "DOS, same machine: new installation of the demo release, 18 files (ticks)" \
  "${fast_demo} ($(seconds "${fast_demo/-/0}"))" "" ""
row "Extraction" "DOS, same machine: new installation of 18 x $big_entry bytes (ticks)" \
  "${fast_big} ($(seconds "${fast_big/-/0}"))" "" ""
