#!/usr/bin/env bash
# The benchmarks behind `make bench`: every figure measured in this one run,
# side by side with what a user would run instead, printed as one table.
#   bench/run.sh BUILD_DIR
# WM_BENCH_RUNS (default 5) sets how many timed runs give each median.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:?usage: bench/run.sh BUILD_DIR}" && pwd)
runs=${WM_BENCH_RUNS:-5}
big_each=12   # MiB in each of the eighteen files of the large release
small_each=1  # and of the small one, for the memory figure
wmbench=$build/bench/wmbench
installer=$build/wminstall
tool=$build/wmrelease

# The installer is typed DOS paths: keep every folder name a valid 8.3 name.
work=$(mktemp -d /tmp/WMB.XXX)
trap 'rm -rf "$work"' EXIT
dos_path() { printf 'C:%s' "$(printf '%s' "$1" | tr '/' '\\')"; }

table=()
row() { table+=("| $1 | $2 | $3 | $4 | $5 |"); }
na() { printf 'n/a (%s)' "$1"; }
note() { printf '  %s\n' "$*" >&2; }

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) exit 1; print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# The median seconds of $1 runs of the command that follows.
timed() {
  local n=$1 i; shift
  for ((i = 0; i < n; i++)); do "$wmbench" run -- "$@" | awk '{ print $1 }'; done | median
}
mbps() { awk -v b="$1" -v s="$2" 'BEGIN { printf "%.0f", b / s / 1e6 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2fx", a / b }'; }
ms() { awk -v s="$1" 'BEGIN { printf "%.1f ms", s * 1000 }'; }
mib() { awk -v k="$1" 'BEGIN { printf "%.1f MiB", k / 1024 }'; }

for needed in "$wmbench" "$installer" "$tool"; do
  [ -x "$needed" ] || { echo "bench/run.sh: $needed is missing; build the tree first" >&2; exit 2; }
done

# ---- 1. Integrity test --------------------------------------------------------
note "four-sum kernel"
if [ -x "$build/bench/bench_sums" ]; then
  "$build/bench/bench_sums" --benchmark_format=json --benchmark_min_time=1 --benchmark_repetitions=3 \
    --benchmark_report_aggregates_only=true >"$work/sums.json" 2>/dev/null
  # bytes_per_second of the median aggregate of each benchmark.
  rate() { awk -v want="\"four_sums/$1_median\"," '
      $1 == "\"name\":" { on = ($2 == want) }
      on && $1 == "\"bytes_per_second\":" { sub(",", "", $2); printf "%.0f", $2 / 1e6; exit }' "$work/sums.json"; }
  fast=$(rate fast); ref=$(rate reference)
  row "Integrity test" "four sums over 16 MiB, in blocks of 16 KiB (MB/s)" "$fast" "byte-at-a-time reference: $ref" \
    "$(ratio "$fast" "$ref")"
else
  row "Integrity test" "four sums over 16 MiB (MB/s)" "$(na "bench_sums not built: Google Benchmark missing")" "" ""
fi

note "wmrelease check on a stamped archive of about 14 MB"
mkdir "$work/ARC"
# 13,981,068 bytes: the figure the earlier runs measured, kept comparable.
largest=13981068
# A stored (not deflated) archive of one file: its size is the data plus a
# fixed overhead, measured on a small one; the stamp adds its 70-byte record
# (and, summing an archive this large whole, a seal).
"$wmbench" random "$work/ARC/DATA.BIN" 1000 1
(cd "$work/ARC" && zip -q -0 -X probe.zip DATA.BIN)
overhead=$(( $(stat -c %s "$work/ARC/probe.zip") - 1000 ))
"$wmbench" random "$work/ARC/DATA.BIN" $((largest - 70 - overhead)) 2
(cd "$work/ARC" && zip -q -0 -X WM3000A3.ZIP DATA.BIN && rm -f probe.zip DATA.BIN)
archive=$work/ARC/WM3000A3.ZIP
if "$tool" stamp "$archive" >/dev/null 2>"$work/stamp.err" && "$tool" check "$archive" >/dev/null 2>&1; then
  size=$(stat -c %s "$archive")
  cat "$archive" >/dev/null  # from the page cache for every reader alike
  t_check=$(timed "$runs" "$tool" check "$archive")
  t_unzip=$(timed "$runs" unzip -tq "$archive")
  t_cat=$(timed "$runs" cat "$archive")
  what="wmrelease check, $size-byte stamped archive (MB/s)"
  row "Integrity test" "$what" "$(mbps "$size" "$t_check")" "unzip -t: $(mbps "$size" "$t_unzip")" \
    "$(ratio "$t_unzip" "$t_check")"
  row "Integrity test" "$what" "$(mbps "$size" "$t_check")" "cat > /dev/null: $(mbps "$size" "$t_cat")" \
    "$(ratio "$t_cat" "$t_check")"
  # What of that is only starting: the tool loads libzip and what it needs
  # (libcrypto among them) before any command runs.
  t_start=$(timed "$runs" "$tool" --version)
  t_cat0=$(timed "$runs" cat /dev/null)
  row "Integrity test" "wmrelease start-up alone (--version)" "$(ms "$t_start")" "cat /dev/null: $(ms "$t_cat0")" \
    "$(ratio "$t_cat0" "$t_start")"
else
  row "Integrity test" "wmrelease check on a stamped archive" "$(na "stamp or check failed: $(head -c 120 "$work/stamp.err")")" "" ""
fi
rm -rf "$work/ARC"

# ---- 2. Extraction, 3. Terminal, 4. Footprint -----------------------------------
# A release of the eighteen files (their names from the demo release), each
# of random bytes.
make_release() {  # FOLDER MIB_PER_FILE
  local dir=$work/$1 seed=10 f
  mkdir -p "$dir/PAY"
  for f in "$here"/demo/release/*; do
    "$wmbench" random "$dir/PAY/$(basename "$f")" $(($2 << 20)) $((seed++))
  done
  "$tool" pack "$installer" "$dir/PAY" "$dir/WM3000A3.EXE" >/dev/null
}
# One new installation into FOLDER/I: "WORK_SECONDS MAXRSS_KB EXIT BYTES",
# and the installed files compared with the payload.
install_once() {
  local dir=$work/$1
  rm -rf "$dir/I"
  local result
  result=$("$wmbench" install "$(dos_path "$dir/I")" --cwd "$dir" -- "$dir/WM3000A3.EXE" 2>"$work/install.err") || return 1
  [ "$(echo "$result" | awk '{ print $3 }')" = 0 ] || { echo "exit code $(echo "$result" | awk '{ print $3 }')" >"$work/install.err"; return 1; }
  for f in "$dir"/PAY/*; do cmp -s "$f" "$dir/I/$(basename "$f")" || { echo "$(basename "$f") differs" >"$work/install.err"; return 1; }; done
  echo "$result"
}
# RUNS installations of FOLDER, one result line each; false when one fails.
# Environment settings given first go to the installer (LD_PRELOAD=...).
install_runs() {
  local r i
  for ((i = 0; i < runs; i++)); do r=$(install_once "$1") || return 1; echo "$r"; done
}
field() { awk -v f="$1" '{ print $f }' | median; }

note "releases of $((18 * big_each)) MiB and $((18 * small_each)) MiB"
make_release BIG "$big_each"
make_release SMALL "$small_each"
payload_bytes() { stat -c %s "$work/$1"/PAY/* | awk '{ s += $1 } END { print s }'; }
megabytes() { awk -v b="$1" 'BEGIN { printf "%.0f", b / 1e6 }'; }
payload=$(payload_bytes BIG)
payload_mb=$(megabytes "$payload")

note "installations"
install_error=""
if big=$(install_runs BIG) && small=$(install_runs SMALL); then
  t_install=$(field 1 <<<"$big")
  # The same with every fsync and sync_file_range a no-op: what committing costs.
  t_small=$(field 1 <<<"$small")
  if [ -e "$build/bench/libbench_no_commit.so" ] &&
     unsafe=$(LD_PRELOAD=$build/bench/libbench_no_commit.so install_runs BIG) &&
     small_unsafe=$(LD_PRELOAD=$build/bench/libbench_no_commit.so install_runs SMALL); then
    t_unsafe=$(field 1 <<<"$unsafe")
    t_small_unsafe=$(field 1 <<<"$small_unsafe")
  else
    t_unsafe=""
  fi
  rss_big=$(field 2 <<<"$big")
  bytes_install=$(field 4 <<<"$big")
  rss_small=$(field 2 <<<"$small")
else
  install_error="installation failed: $(head -c 160 "$work/install.err" | tr '\n' ' ')"
fi

if [ -z "$install_error" ]; then
  t_cp=$(for ((i = 0; i < runs; i++)); do
           rm -rf "$work/BIG/CP"
           "$wmbench" run -- cp -r "$work/BIG/PAY" "$work/BIG/CP" | awk '{ print $1 }'
         done | median)
  row "Extraction" "new installation of a $payload_mb MB payload, F10 to exit (MB/s)" "$(mbps "$payload" "$t_install")" \
    "cp -r of the same files: $(mbps "$payload" "$t_cp")" "$(ratio "$t_cp" "$t_install")"
  # The floor the format sets: every byte through one 16 KiB buffer, read
  # and written by two calls; cp copies in the kernel (copy_file_range).
  # The median seconds of dd copying the payload file by file, with the dd
  # options given (conv=fsync: each file synced before the next).
  dd_copy() {
    for ((i = 0; i < runs; i++)); do
      rm -rf "$work/BIG/DD" && mkdir "$work/BIG/DD"
      "$wmbench" run -- sh -c 'o=$1; shift; for f in "$1"/*; do dd if="$f" of="$2/${f##*/}" bs=16k $o status=none; done' \
        sh "$1" "$work/BIG/PAY" "$work/BIG/DD" | awk '{ print $1 }'
    done | median
  }
  t_dd=$(dd_copy "")
  row "Extraction" "same installation (MB/s)" "$(mbps "$payload" "$t_install")" \
    "dd bs=16k of the same files: $(mbps "$payload" "$t_dd")" "$(ratio "$t_dd" "$t_install")"
  if [ -n "$t_unsafe" ]; then
    share() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.0f%%", (a - b) / a * 100 }'; }
    row "Extraction" "same installation, each file committed (fsync) before its rename (MB/s)" \
      "$(mbps "$payload" "$t_install")" "the commits made no-ops: $(mbps "$payload" "$t_unsafe")" \
      "$(ratio "$t_unsafe" "$t_install"), commits $(share "$t_install" "$t_unsafe") of the time"
    # The floor durability sets on this disk: the same files written and
    # each synced before the next, by dd.
    t_ddsync=$(dd_copy conv=fsync)
    row "Extraction" "same installation, commits included (MB/s)" "$(mbps "$payload" "$t_install")" \
      "dd bs=16k conv=fsync of the same files: $(mbps "$payload" "$t_ddsync")" "$(ratio "$t_ddsync" "$t_install")"
    small_payload=$(payload_bytes SMALL)
    row "Extraction" "new installation of a $(megabytes "$small_payload") MB payload, commits included" \
      "$(ms "$t_small")" "the commits made no-ops: $(ms "$t_small_unsafe")" \
      "$(ratio "$t_small_unsafe" "$t_small"), commits $(share "$t_small" "$t_small_unsafe") of the time"
  else
    row "Extraction" "same installation, commits made no-ops" "$(na "no preload library")" "" ""
  fi
else
  row "Extraction" "new installation of a $payload_mb MB payload" "$(na "$install_error")" "" ""
fi
if t_first=$(for ((i = 0; i < runs; i++)); do
               "$wmbench" first-screen --cwd "$work/BIG" -- "$work/BIG/WM3000A3.EXE" || exit 1
             done | median); then
  row "Extraction" "start to the complete title screen" "$(ms "$t_first")" "" ""
else
  row "Extraction" "start to the complete title screen" "$(na "no title screen")" "" ""
fi

if [ -z "$install_error" ]; then
  row "Terminal" "bytes sent for a whole scripted new installation" "$bytes_install" "" ""
else
  row "Terminal" "bytes sent for a whole scripted new installation" "$(na "$install_error")" "" ""
fi
if step=$("$wmbench" bar-step 2>"$work/bar.err"); then
  read -r step_bytes screen_bytes <<<"$step"
  row "Terminal" "bytes sent for one step of the progress bar" "$step_bytes" \
    "the whole progress screen: $screen_bytes" ""
else
  row "Terminal" "bytes sent for one step of the progress bar" "$(na "$(head -c 120 "$work/bar.err")")" "" ""
fi

image=$(stat -c %s "$installer")
if end=$("$wmbench" image-end "$installer" 2>/dev/null); then
  if [ "$end" -le 46000 ]; then fits="$((46000 - end)) bytes to spare"; else fits="$((end - 46000)) bytes over"; fi
  row "Footprint" "installer image (wminstall)" "$image bytes, image ends at $end" \
    "the DOS directory offset 46000: $fits" ""
else
  row "Footprint" "installer image (wminstall)" "$image bytes" "$(na "no ELF header")" ""
fi
# ---- 5. The DOS program in DOSBox, in emulated time ------------------------------
note "the DOS image in DOSBox"
while IFS= read -r line; do table+=("$line"); done < <("$here/bench/dos.sh" "$build" "$work")

# The DOS image: its size from the file, its data segment (data, .bss and
# the stack) from SP in the MZ header, which stands at the segment's top.
dos_image=$build/wminstall-dos.exe
if [ -f "$dos_image" ]; then
  dos_size=$(stat -c %s "$dos_image")
  dos_sp=$(od -An -tu2 -j16 -N2 "$dos_image" | tr -d ' ')
  dos_stack=$(awk '/WM_DOS_STACK/ && /set\(/ { gsub(/[^0-9]/, "", $2); print $2; exit }' "$here/cmake/dos.cmake")
  row "Footprint" "DOS installer image (wminstall-dos.exe)" "$dos_size bytes" \
    "the directory offset 46000: $((46000 - dos_size)) bytes to spare" ""
  row "Footprint" "DOS data segment: data and .bss, then the stack reserve" \
    "$((dos_sp - dos_stack)) + $dos_stack = $dos_sp bytes" "one segment of 65536: $((65536 - dos_sp)) bytes to spare" ""
else
  row "Footprint" "DOS installer image" "$(na "wminstall-dos.exe not built")" "" ""
fi
if [ -z "$install_error" ]; then
  row "Footprint" "peak memory of an installation (max RSS)" "$(mib "$rss_big") with $payload_mb MB" \
    "$(mib "$rss_small") with $(megabytes "$(payload_bytes SMALL)") MB" "$(ratio "$rss_big" "$rss_small")"
else
  row "Footprint" "peak memory of an installation (max RSS)" "$(na "$install_error")" "" ""
fi

echo
echo "Wendmoor 3000 installer benchmarks ($(date -u +%Y-%m-%d), $(nproc) CPUs, medians of $runs runs, warm page cache)"
echo
echo "| Area | Figure | Wendmoor | Peer | Wendmoor ÷ peer |"
echo "|---|---|---|---|---|"
printf '%s\n' "${table[@]}"
