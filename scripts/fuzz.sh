#!/usr/bin/env bash
# make fuzz: runs each libFuzzer target of BUILD_DIR for SECONDS, starting
# from its seed corpus and the inputs that failed before (tests/fuzz), and
# prints per target the runs, the coverage (cov: edges, ft: features, from
# libFuzzer's final figures) and the findings. A target that finds something
# is started again for the time left, so one finding does not end its run.
#   scripts/fuzz.sh BUILD_DIR [SECONDS]
# Findings are kept in BUILD_DIR/fuzz/findings/TARGET; once mended, each goes
# into tests/fuzz/regressions/TARGET, which make test replays.
set -euo pipefail
build=$(cd "${1:?usage: $0 BUILD_DIR [SECONDS]}" && pwd)  # absolute: a target may change directory
seconds=${2:-60}
source_dir=$(cd "$(dirname "$0")/.." && pwd)
targets=(release settings integrity keys host_paths wmrelease)

work=$build/fuzz
rows=()
total_findings=0
for target in "${targets[@]}"; do
  corpus=$work/corpus/$target
  findings=$work/findings/$target
  log=$work/$target.log
  mkdir -p "$corpus" "$findings"
  inputs=("$corpus" "$source_dir/tests/fuzz/corpus/$target")
  regressions=$source_dir/tests/fuzz/regressions/$target
  if [ -d "$regressions" ]; then inputs+=("$regressions"); fi
  : > "$log"
  runs=0 cov=0 ft=0
  end=$((SECONDS + seconds))
  while [ $SECONDS -lt "$end" ]; do
    left=$((end - SECONDS))
    # The working corpus grows in the build folder; the seeds and the
    # regressions are read only. Output of the targets themselves is closed
    # (close_fd_mask); sanitizer reports still reach the log.
    "$build/tests/fuzz/fuzz_$target" "${inputs[@]}" -max_total_time="$left" -print_final_stats=1 \
      -close_fd_mask=3 -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$findings/" >>"$log" 2>&1 || true
    executed=$(awk '/stat::number_of_executed_units:/ {n = $2} END {print n + 0}' "$log")
    runs=$((runs + executed))
    sed -i 's/stat::number_of_executed_units:/counted::number_of_executed_units:/' "$log"
    last=$(grep -E '^#[0-9]+.*cov: [0-9]+ ft: [0-9]+' "$log" | tail -n 1 || true)
    if [ -n "$last" ]; then
      cov=$(sed -E 's/.*cov: ([0-9]+).*/\1/' <<<"$last")
      ft=$(sed -E 's/.*ft: ([0-9]+).*/\1/' <<<"$last")
    fi
    if [ "$executed" -eq 0 ]; then break; fi  # it cannot start: the log says why
  done
  found=$(find "$findings" -type f | wc -l)
  total_findings=$((total_findings + found))
  rows+=("$(printf '%-12s %12d %8d %8d %9d' "$target" "$runs" "$cov" "$ft" "$found")")
done

printf '\n%-12s %12s %8s %8s %9s\n' target runs cov ft findings
printf '%s\n' "${rows[@]}"
if [ "$total_findings" -gt 0 ]; then
  echo
  echo "findings (each with its log in $work/TARGET.log):"
  find "$work/findings" -type f | sort
  exit 1
fi
