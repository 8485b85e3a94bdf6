#!/usr/bin/env bash
# Builds and runs the whole test suite twice: a normal build, then one under
# AddressSanitizer and UndefinedBehaviorSanitizer; then builds the fuzz targets
# with clang and runs each for a short time (FUZZ_SECONDS, default 20).
# Ends with the summary of all runs; exits non-zero on any failure.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc); [ "$jobs" -gt 8 ] && jobs=8
status=0
summary=()
passed=0 failed=0 skipped=0
for variant in release asan; do
  echo "=== $variant build ==="
  if ! "$root/scripts/setup.sh" "$variant"; then
    echo "=== $variant: build failed ==="; status=1; summary+=("$variant: build failed"); continue
  fi
  echo "=== $variant tests ==="
  export ASAN_OPTIONS=detect_leaks=0:abort_on_error=0
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  log="$root/build/$variant/ctest.log"
  (cd "$root/build/$variant" && ctest --output-on-failure -j "$jobs" --timeout 300) | tee "$log" || status=1
  # ctest's closing line: "N% tests passed, F tests failed out of T".
  line=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1)
  if [ -n "$line" ]; then
    f=$(sed -E 's/.*passed, ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$line")
    t=$(sed -E 's/.*failed out of ([0-9]+).*/\1/' <<<"$line")
    k=$(grep -c '(Skipped)$' "$log" || true)
    passed=$((passed + t - f - k)); failed=$((failed + f)); skipped=$((skipped + k))
    summary+=("$variant: $line")
  else
    status=1; summary+=("$variant: no test summary")
  fi
done
echo "=== fuzz build ==="
if ! "$root/scripts/setup.sh" fuzz; then
  echo "=== fuzz: build failed ==="; status=1; summary+=("fuzz: build failed")
else
  echo "=== fuzz runs ==="
  if "$root/tests/fuzz/run" -t "${FUZZ_SECONDS:-20}" -j "$(nproc)"; then
    summary+=("fuzz: every target ran without a crash")
  else
    status=1; summary+=("fuzz: a target failed")
  fi
fi
echo "=== summary ==="
printf '%s\n' "${summary[@]}"
echo "total: $passed passed, $failed failed, $skipped skipped"
exit $status
