#!/usr/bin/env bash
# Runs every libFuzzer target of a fuzz build (make fuzz builds build-fuzz/)
# for FUZZ_SECONDS each (default 60), seeded from the real sample files and
# the project's own fixtures. New inputs the fuzzer keeps go into
# BUILD/fuzz-corpus/NAME (never into the seed folders); a crash, a sanitizer
# report or an input slower than FUZZ_TIMEOUT seconds is written to
# BUILD/fuzz-findings/NAME/ and fails the run. One summary line per target:
# executions per second and coverage edges. FUZZ_JOBS targets (default: the
# number of cores) run at once, each on one core.
#   tools/fuzz.sh [BUILD] [NAME...]     (all targets when no name is given)
set -uo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build-fuzz}
shift || true
SECONDS_EACH=${FUZZ_SECONDS:-60}
TIMEOUT=${FUZZ_TIMEOUT:-10}
MAX_LEN=${FUZZ_MAX_LEN:-65536}
JOBS=${FUZZ_JOBS:-$(nproc)}
SEEDS=(../shared/fixtures/samples tests/fixtures)
# Leaks inside the libraries we call are listed, not fixed, here.
export LSAN_OPTIONS="suppressions=$PWD/tests/Fuzz/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in "$BUILD"/tests/Fuzz/fuzz_*; do [ -x "$f" ] && targets+=("$(basename "$f" | sed 's/^fuzz_//')"); done
fi
if [ ${#targets[@]} -eq 0 ]; then
  echo "no fuzz targets in $BUILD/tests/Fuzz (make fuzz builds them)" >&2
  exit 2
fi

# Fuzzes one target and prints its summary line; fails when the target did.
fuzz_one() {
  local name=$1
  local corpus="$BUILD/fuzz-corpus/$name"
  local findings="$BUILD/fuzz-findings/$name"
  local log="$BUILD/fuzz-logs/$name.log"
  mkdir -p "$corpus" "$findings" "$(dirname "$log")"
  local seeds=()
  for s in "${SEEDS[@]}"; do [ -d "$s" ] && seeds+=("$s"); done
  # A target's dictionary of words its inputs speak (tests/Fuzz/NAME.dict).
  local dict=()
  [ -f "tests/Fuzz/$name.dict" ] && dict=(-dict="tests/Fuzz/$name.dict")
  "$BUILD/tests/Fuzz/fuzz_$name" -max_total_time="$SECONDS_EACH" -timeout="$TIMEOUT" -max_len="$MAX_LEN" \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$findings/" "${dict[@]}" "$corpus" "${seeds[@]}" >"$log" 2>&1
  local rc=$?
  local execs secs edges
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  secs=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  edges=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | sed 's/cov: //')
  if [ $rc -eq 0 ]; then
    printf '%-18s ok     %6ss  %10s runs  %7s exec/s  %6s edges\n' "$name" "$SECONDS_EACH" "${execs:-?}" "${secs:-?}" "${edges:-?}"
  else
    printf '%-18s FAILED (exit %d): see %s and %s\n' "$name" "$rc" "$log" "$findings"
    grep -m1 -E 'ERROR: |runtime error|deadly signal|timeout' "$log" || true
  fi
  return $rc
}

failed=0
running=0
for name in "${targets[@]}"; do
  if [ $running -ge "$JOBS" ]; then
    wait -n || failed=1
    running=$((running - 1))
  fi
  fuzz_one "$name" &
  running=$((running + 1))
done
while [ $running -gt 0 ]; do
  wait -n || failed=1
  running=$((running - 1))
done
exit $failed
