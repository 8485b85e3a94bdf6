#!/usr/bin/env bash
# Sets everything up, builds the demo data in demo/ and opens rodazir there.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" release rodazir mkdemo
bin="$root/build/release"
mkdir -p "$root/demo"
if [ ! -x "$bin/bin/mkdemo" ]; then
  echo "The demo data builder is not built yet." >&2; exit 1
fi
"$bin/bin/mkdemo" "$root/demo"
cd "$root/demo"
exec "$bin/bin/rodazir" "$@"
