#!/usr/bin/env bash
# Installs the Debian packages a use needs (when missing), then configures and
# builds one variant, quietly: the output of apt and of the build goes to a log
# under build/logs/, the screen gets one line per stage that has work to do,
# and the end of the log when a stage fails.
#
#   scripts/setup.sh programs [TARGET...]  build/release: rodazir, rfutil, mkdemo
#   scripts/setup.sh release [TARGET...]   build/release with the tests and benchmarks
#   scripts/setup.sh asan [TARGET...]      build/asan: the tests under ASan and UBSan
#   scripts/setup.sh fuzz [TARGET...]      build/fuzz: the libFuzzer targets (clang)
#   scripts/setup.sh --packages USE...     only the packages of these uses
#
# The package lists, one file per use, are in scripts/packages/: programs (to
# build and run the programs), test, fuzz, bench, package. As root the missing
# ones are installed with apt-get; otherwise one message gives the command to
# run, and the exit status is 1. RODAZIR_PACKAGES_CHECKED=1 skips the check (a
# script that builds several variants checks once). JOBS sets the build jobs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
logs=$root/build/logs
mkdir -p "$logs"

# The packages of the uses named, each once.
packagesof() {
  local use
  for use in "$@"; do
    [ -f "$root/scripts/packages/$use" ] || { echo "setup.sh: no package list for $use" >&2; exit 2; }
    sed -e 's/#.*//' -e 's/[[:space:]]//g' -e '/^$/d' "$root/scripts/packages/$use"
  done | awk '!seen[$0]++'
}

# Installs (as root) or names (otherwise) the missing packages of the uses.
need() {
  [ "${RODAZIR_PACKAGES_CHECKED:-}" = 1 ] && return 0
  local wanted missing=() p
  mapfile -t wanted < <(packagesof "$@")
  for p in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local command="apt-get update && apt-get install -y --no-install-recommends ${missing[*]}"
  if [ "$(id -u)" != 0 ]; then
    {
      echo "rodazir needs these Debian packages: ${missing[*]}"
      if command -v sudo >/dev/null 2>&1; then
        echo "Install them with:"
        echo "  sudo sh -c '$command'"
      else
        echo "Install them as root with:"
        echo "  $command"
      fi
    } >&2
    exit 1
  fi
  local log=$logs/packages.log
  # What apt will install: the packages named and those they depend on, as
  # its dry run counts them once the package lists are fresh.
  apt-get update >"$log" 2>&1 || { echo "apt-get update failed; see ${log#"$root"/}" >&2; tail -n 30 "$log" >&2; exit 1; }
  local all
  all=$(apt-get -s install --no-install-recommends "${missing[@]}" 2>>"$log" | grep -c '^Inst ' || true)
  echo "installing ${all} Debian packages: ${missing[*]} and what they need (log: ${log#"$root"/})"
  if ! DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}" \
      >>"$log" 2>&1; then
    echo "installing the packages failed; the end of ${log#"$root"/}:" >&2
    tail -n 30 "$log" >&2
    exit 1
  fi
}

# Runs a command into the log; its label goes on the screen at once (now) or
# once it has run for a second (later: a build with nothing to do prints
# nothing), and the end of the log when it fails.
stage() {
  local when=$1 label=$2 log=$3
  shift 3
  local note=
  if [ "$when" = now ]; then
    echo "$label (log: ${log#"$root"/})"
  else
    ( sleep 1 </dev/null >/dev/null 2>&1; echo "$label (log: ${log#"$root"/})" ) &
    note=$!
  fi
  local status=0
  "$@" >>"$log" 2>&1 || status=$?
  if [ -n "$note" ]; then
    kill "$note" 2>/dev/null || true
    wait "$note" 2>/dev/null || true
  fi
  if [ $status -ne 0 ]; then
    echo "$label failed; the end of ${log#"$root"/}:" >&2
    tail -n 40 "$log" >&2
    exit 1
  fi
}

if [ "${1:-}" = --packages ]; then
  shift
  need "$@"
  exit 0
fi

variant=${1:-release}
[ $# -gt 0 ] && shift
targets=("$@")
dir=$variant
case "$variant" in
  programs) uses=(programs); dir=release
            flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
            [ ${#targets[@]} -gt 0 ] || targets=(rodazir rfutil mkdemo) ;;
  release)  uses=(programs test)
            flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DRODAZIR_TESTS=ON -DRODAZIR_BENCH=ON) ;;
  asan)     uses=(programs test)
            flags=(-DCMAKE_BUILD_TYPE=Debug -DRODAZIR_SANITIZE=ON -DRODAZIR_TESTS=ON -DRODAZIR_BENCH=OFF) ;;
  # libFuzzer targets: clang, sanitizers, coverage instrumentation everywhere.
  fuzz)     uses=(programs test fuzz)
            flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DRODAZIR_SANITIZE=ON -DRODAZIR_TESTS=ON -DRODAZIR_BENCH=OFF
                   -DRODAZIR_FUZZ=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
                   -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link)
            [ ${#targets[@]} -gt 0 ] || targets=(fuzz_targets) ;;
  *) echo "setup.sh: unknown variant $variant (programs, release, asan or fuzz)" >&2; exit 2 ;;
esac
need "${uses[@]}"

build=$root/build/$dir
log=$logs/$variant.log
: >"$log"
# Configured again only when the options changed: a build directory set up by
# a fuller variant (the tests on) serves the programs-only one as it is.
stamp=$build/setup-options
if [ "$variant" = programs ] && [ -f "$build/CMakeCache.txt" ]; then
  :
elif [ ! -f "$build/CMakeCache.txt" ] || [ "$(cat "$stamp" 2>/dev/null)" != "${flags[*]}" ]; then
  stage now "configuring $variant" "$log" cmake -S "$root" -B "$build" "${flags[@]}"
  echo "${flags[*]}" >"$stamp"
fi
jobs=${JOBS:-$(nproc)}
if [ ${#targets[@]} -gt 0 ]; then
  stage later "building $variant" "$log" cmake --build "$build" -j "$jobs" --target "${targets[@]}"
else
  stage later "building $variant" "$log" cmake --build "$build" -j "$jobs"
fi
