#!/usr/bin/env bash
# uninstall_run.sh BUILD_DIR: installs the build into a temporary DESTDIR
# where some folders are there already (one of them holding a file of
# another program), then runs the uninstall target: every installed file is
# gone, the folders the install made are gone, the folders that were there
# before stay, and so does the other program's file.
set -uo pipefail
build=$(cd "$1" && pwd -P)
tmp=$(mktemp -d "${TMPDIR:-/tmp}/rodazir-uninstall.XXXXXX") || exit 1
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
prefix=$tmp/stage/usr/local
mkdir -p "$prefix/bin" "$prefix/share/man/man1"
echo other >"$prefix/share/man/man1/other.1"
export DESTDIR=$tmp/stage
"${CMAKE:-cmake}" --install "$build" --prefix /usr/local >"$tmp/install.log" 2>&1 ||
  { cat "$tmp/install.log"; fail "cmake --install failed"; }
[ -f "$prefix/bin/rodazir" ] && [ -f "$prefix/share/doc/rodazir/README.md" ] || fail "nothing was installed"
"${CMAKE:-cmake}" --build "$build" --target uninstall >"$tmp/uninstall.log" 2>&1 ||
  { cat "$tmp/uninstall.log"; fail "the uninstall target failed"; }
left=$(cd "$tmp/stage" && find . -mindepth 1 | sort)
want=$(printf '%s\n' ./usr ./usr/local ./usr/local/bin ./usr/local/share ./usr/local/share/man \
  ./usr/local/share/man/man1 ./usr/local/share/man/man1/other.1)
[ "$left" = "$want" ] || { echo "left after the uninstall:"; echo "$left"; fail "not what was there before"; }
echo "the uninstall left what was there before and nothing else"
