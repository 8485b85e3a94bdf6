#!/usr/bin/env bash
# Installs what the programs need (when missing), builds them (build/release:
# rodazir, rfutil and mkdemo),
# writes the demo data into demo/ and opens rodazir there; arguments are passed
# to rodazir. Quiet when there is nothing to do: what a set-up stage prints
# goes to build/logs/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" programs rodazir rfutil mkdemo
bin="$root/build/release/bin"
mkdir -p "$root/demo"
"$bin/mkdemo" "$root/demo" >"$root/build/logs/mkdemo.log" 2>&1 ||
  { echo "building the demo data failed:" >&2; cat "$root/build/logs/mkdemo.log" >&2; exit 1; }
cd "$root/demo"
exec "$bin/rodazir" "$@"
