#!/usr/bin/env bash
# installed_run.sh BUILD_DIR SOURCE_DIR: installs the build into a temporary
# DESTDIR under the prefix /usr/local, then runs the installed rodazir, rfutil
# and rodazir-demo from a temporary folder with the source and build trees
# out of reach. Exits 0 when every check holds.
set -uo pipefail
build=$(cd "$1" && pwd -P)
source=$(cd "$2" && pwd -P)
here=$(cd "$(dirname "$0")" && pwd -P)

tmp=$(mktemp -d "${TMPDIR:-/tmp}/rodazir-install.XXXXXX") || exit 1
trap 'rm -rf "$tmp"' EXIT
tmp=$(cd "$tmp" && pwd -P)
case "$tmp/" in
  "$source"/*|"$build"/*) echo "FAIL: the temporary folder $tmp lies in the source or build tree"; exit 1 ;;
esac

# Reports a failed check and ends the test.
fail() { echo "FAIL: $*"; exit 1; }

if [ ! -x "$build/bin/rodazir" ] || [ ! -x "$build/bin/rfutil" ] || [ ! -x "$build/bin/mkdemo" ]; then
  fail "rodazir, rfutil and mkdemo must be built in $build before they can be installed"
fi

# The staged install.
DESTDIR="$tmp/stage" "${CMAKE:-cmake}" --install "$build" --prefix /usr/local >"$tmp/install.log" 2>&1 ||
  { cat "$tmp/install.log"; fail "cmake --install failed"; }
prefix="$tmp/stage/usr/local"
for f in bin/rodazir bin/rfutil bin/rodazir-demo libexec/rodazir/mkdemo; do
  [ -f "$prefix/$f" ] && [ -x "$prefix/$f" ] || fail "$f is not installed as a program"
done
for f in share/man/man1/rodazir.1 share/man/man1/rfutil.1 share/man/man1/rodazir-demo.1 \
         share/rodazir/demo-sources/mkdemo/demodata.cpp share/rodazir/demo-sources/pqdata/pqdata.h; do
  [ -f "$prefix/$f" ] || fail "$f is not installed"
done
[ -z "$(find "$tmp/stage" -mindepth 1 -maxdepth 1 ! -name usr)" ] &&
  [ -z "$(find "$tmp/stage/usr" -mindepth 1 -maxdepth 1 ! -name local)" ] ||
  fail "files installed outside the prefix: $(find "$tmp/stage" -maxdepth 2)"

# Nothing installed names the source or build tree: no text file, no run path.
if grep -rlIF -e "$source" -e "$build" "$prefix"; then fail "installed files name the source or build tree"; fi
for f in bin/rodazir bin/rfutil libexec/rodazir/mkdemo; do
  if readelf -d "$prefix/$f" | grep -E 'R(UN)?PATH' | grep -qF -e "$source" -e "$build"; then
    fail "$f has a run path into the source or build tree"
  fi
done

# The runs, in a clean environment; ASAN_OPTIONS as the test command sets them.
mkdir -p "$tmp/work" "$tmp/home"
runenv=(env -i PATH=/usr/bin:/bin HOME="$tmp/home" LANG=C.UTF-8
        ASAN_OPTIONS=detect_leaks=0:abort_on_error=0
        UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1)
cp "$here/installed_checks.sh" "$tmp/checks.sh"
inner=("$tmp/checks.sh" "$prefix" "$tmp/work")

# Hides the source and build trees behind empty mounts in a private mount
# namespace; where that is not allowed, traces every file access instead.
if unshare --mount --map-root-user true 2>/dev/null; then
  unshare --mount --map-root-user bash -c '
    mount -t tmpfs none "$1" && mount -t tmpfs none "$2" || exit 1
    cd "$3" && shift 3 && exec "$@"' hide "$build" "$source" "$tmp/work" \
    "${runenv[@]}" bash "${inner[@]}" || fail "the installed programs failed with the trees hidden"
  echo "ran with the source and build trees hidden"
elif command -v strace >/dev/null; then
  (cd "$tmp/work" && strace -f -qq -e trace=%file -o "$tmp/trace" "${runenv[@]}" bash "${inner[@]}") ||
    fail "the installed programs failed"
  if grep -F -e "$source" -e "$build" "$tmp/trace"; then
    fail "the installed programs reached into the source or build tree"
  fi
  echo "ran with every file access traced"
else
  fail "neither unshare nor strace can keep the installed programs away from the trees"
fi

# The installed tree still works after it has been moved and through a link.
mv "$prefix" "$tmp/moved"
mkdir -p "$tmp/links" && ln -s "$tmp/moved/bin/rodazir-demo" "$tmp/links/rodazir-demo"
(cd "$tmp/work" && "${runenv[@]}" "$tmp/links/rodazir-demo" "$tmp/work/moved-demo" \
   /p Favorite Color /f moved.txt </dev/null >/dev/null 2>"$tmp/moved.err") ||
  { cat "$tmp/moved.err"; fail "rodazir-demo failed after the installed tree was moved"; }
grep -q "Report for Poll 'FAVORITE COLOR':" "$tmp/work/moved-demo/moved.txt" ||
  fail "no report from the moved tree"
echo "PASS"
