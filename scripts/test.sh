#!/usr/bin/env bash
# Builds and runs the whole test suite twice: a normal build, then one under
# AddressSanitizer and UndefinedBehaviorSanitizer; then builds the fuzz targets
# with clang and runs each for a short time (FUZZ_SECONDS, default 20).
# Exits non-zero on any failure.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc); [ "$jobs" -gt 8 ] && jobs=8
status=0
for variant in release asan; do
  echo "=== $variant build ==="
  if ! "$root/scripts/setup.sh" "$variant"; then
    echo "=== $variant: build failed ==="; status=1; continue
  fi
  echo "=== $variant tests ==="
  export ASAN_OPTIONS=detect_leaks=0:abort_on_error=0
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  (cd "$root/build/$variant" && ctest --output-on-failure -j "$jobs" --timeout 300) || status=1
done
echo "=== fuzz build ==="
if ! "$root/scripts/setup.sh" fuzz; then
  echo "=== fuzz: build failed ==="; status=1
else
  echo "=== fuzz runs ==="
  "$root/tests/fuzz/run" -t "${FUZZ_SECONDS:-20}" -j "$(nproc)" || status=1
fi
exit $status
