#!/usr/bin/env bash
# Builds and runs the whole test suite twice: a normal build, then one under
# AddressSanitizer and UndefinedBehaviorSanitizer.  Exits non-zero on any failure.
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
exit $status
