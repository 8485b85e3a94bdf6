#!/usr/bin/env bash
# Installs the Debian packages rodazir needs (when missing), then configures and
# builds one variant (all of it, or only the targets named after it).
# Usage: scripts/setup.sh [release|asan|fuzz] [target...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
variant=${1:-release}
[ $# -gt 0 ] && shift
targets=("$@")

packages=(cmake g++ make pkg-config libsqlite3-dev sqlite3 libncurses-dev
          libgtest-dev libgmock-dev libbenchmark-dev tmux
          clang libclang-rt-14-dev groff-base man-db strace)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" = 0 ]; then
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
  else
    echo "rodazir needs these packages; install them with:" >&2
    echo "  sudo apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
fi

case "$variant" in
  release) flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo) ;;
  asan)    flags=(-DCMAKE_BUILD_TYPE=Debug -DRODAZIR_SANITIZE=ON -DRODAZIR_BENCH=OFF) ;;
  # libFuzzer targets: clang, sanitizers, coverage instrumentation everywhere.
  fuzz)    flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DRODAZIR_SANITIZE=ON -DRODAZIR_BENCH=OFF
                  -DRODAZIR_FUZZ=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
                  -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link) ;;
  *) echo "unknown variant $variant" >&2; exit 2 ;;
esac
cmake -S "$root" -B "$root/build/$variant" "${flags[@]}" >/dev/null
if [ ${#targets[@]} -gt 0 ]; then
  cmake --build "$root/build/$variant" -j "$(nproc)" --target "${targets[@]}"
elif [ "$variant" = fuzz ]; then
  cmake --build "$root/build/$variant" -j "$(nproc)" --target fuzz_targets
else
  cmake --build "$root/build/$variant" -j "$(nproc)"
fi
