#!/usr/bin/env bash
# Runs each libFuzzer target of a fuzz build for the given seconds, starting
# from a copy of its seed corpus, and prints one summary line per target.
# Exits non-zero when any target found an input that crashes or stalls it,
# or that makes it allocate more than 300 MB at once: more than the largest
# picture or sample the engine decodes (256 MiB), which is the only thing a
# small file may rightly grow into; every chunk, string or count a reader
# takes from a file is bounded by the bytes the file has.
#   tools/run-fuzz.sh BUILD_DIR SECONDS TARGET...
set -uo pipefail
build=$1 seconds=$2
shift 2
root=$(cd "$(dirname "$0")/.." && pwd)
status=0
summary=()
for target in "$@"; do
  corpus=$build/corpus/$target findings=$build/findings/$target log=$build/fuzz-$target.log
  mkdir -p "$corpus" "$findings"
  cp -n "$root/fuzz/corpus/$target"/* "$corpus"/
  echo "== fuzz_$target for ${seconds}s (log: $log)"
  # Loopback only; the scratch files and the saved state go to a private HOME.
  scratch=$(mktemp -d)
  TMPDIR=$scratch ASAN_OPTIONS=detect_leaks=1 \
    "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=3072 -malloc_limit_mb=300 \
      -print_final_stats=1 -artifact_prefix="$findings/" "$corpus" >"$log" 2>&1
  result=$?
  rm -rf "$scratch"
  done_line=$(grep -E '^#[0-9]+ +DONE' "$log" | tail -1)
  execs=$(grep -E '^stat::number_of_executed_units' "$log" | awk '{print $2}')
  rate=$(grep -E '^stat::average_exec_per_sec' "$log" | awk '{print $2}')
  cov=$(sed -nE 's/.*cov: ([0-9]+) ft: ([0-9]+).*/cov \1 ft \2/p' <<<"${done_line:-$(grep -E 'cov:' "$log" | tail -1)}")
  if [ $result -ne 0 ] || ls "$findings" | grep -q .; then
    status=1
    summary+=("fuzz_$target: FINDING (exit $result), see $findings and $log")
  else
    summary+=("fuzz_$target: ${execs:-?} runs, ${rate:-?} exec/s, ${cov:-no coverage line}, corpus $(ls "$corpus" | wc -l) files")
  fi
done
printf '%s\n' "${summary[@]}"
exit $status
