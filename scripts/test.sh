#!/usr/bin/env bash
# Builds and runs the whole test suite twice: a normal build (with the
# benchmark programs), then one under AddressSanitizer and
# UndefinedBehaviorSanitizer; then builds the fuzz targets with clang and runs
# each for a short time (FUZZ_SECONDS, default 20).
# The packages are checked once, first (see scripts/setup.sh). Builds, the
# full test listings and the fuzz runs go to logs under build/logs/; the
# screen gets one line per stage that has work to do, every failure, and the
# summary of all runs. Exits non-zero on any failure.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
logs=$root/build/logs
"$root/scripts/setup.sh" --packages programs test fuzz || exit 1
export RODAZIR_PACKAGES_CHECKED=1
mkdir -p "$logs"
jobs=${JOBS:-$(nproc)}; [ "$jobs" -gt 8 ] && jobs=8
status=0
summary=()
passed=0 failed=0 skipped=0
for variant in release asan; do
  if ! "$root/scripts/setup.sh" "$variant"; then
    status=1; summary+=("$variant: build failed"); continue
  fi
  export ASAN_OPTIONS=detect_leaks=0:abort_on_error=0
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  log=$logs/test-$variant.log
  (cd "$root/build/$variant" && ctest --output-on-failure -j "$jobs" --timeout 300) >"$log" 2>&1 || status=1
  # ctest's closing line: "N% tests passed, F tests failed out of T".
  line=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1)
  if [ -n "$line" ]; then
    f=$(sed -E 's/.*passed, ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$line")
    t=$(sed -E 's/.*failed out of ([0-9]+).*/\1/' <<<"$line")
    k=$(grep -c '(Skipped)$' "$log" || true)
    passed=$((passed + t - f - k)); failed=$((failed + f)); skipped=$((skipped + k))
    summary+=("$variant: $line")
    if [ "$f" -gt 0 ]; then
      echo "$variant: failed tests (their output in ${log#"$root"/}):"
      sed -n '/The following tests FAILED:/,/^Errors while running/p' "$log" | grep -E '^\s+[0-9]+ - '
    fi
  else
    status=1; summary+=("$variant: no test summary (see ${log#"$root"/})")
  fi
done
if ! "$root/scripts/setup.sh" fuzz; then
  status=1; summary+=("fuzz: build failed")
else
  log=$logs/fuzz-run.log
  if "$root/tests/fuzz/run" -t "${FUZZ_SECONDS:-20}" -j "${JOBS:-$(nproc)}" >"$log" 2>&1; then
    summary+=("fuzz: every target ran without a crash")
  else
    status=1; summary+=("fuzz: a target failed (see ${log#"$root"/})")
    cat "$log"
  fi
fi
echo "=== summary ==="
printf '%s\n' "${summary[@]}"
echo "total: $passed passed, $failed failed, $skipped skipped"
exit $status
