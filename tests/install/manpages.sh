#!/usr/bin/env bash
# manpages.sh MANDIR BINDIR: every page in MANDIR formats without a single
# warning, under groff -man -ww and under man -l at 80 columns, holds the
# usual sections, and names every command that rfutil --help lists.
set -uo pipefail
mandir=$1
bindir=$2
tmp=$(mktemp -d "${TMPDIR:-/tmp}/rodazir-man.XXXXXX") || exit 1
trap 'rm -rf "$tmp"' EXIT
status=0

# Reports a failed check; the test fails at the end.
fail() { echo "FAIL: $*"; status=1; }

# Sections every page has (OPTIONS or COMMANDS is checked apart).
sections=(NAME SYNOPSIS DESCRIPTION FILES ENVIRONMENT "EXIT STATUS" EXAMPLES "SEE ALSO")

pages=("$mandir"/*.1)
[ -f "${pages[0]}" ] || { echo "FAIL: no pages in $mandir"; exit 1; }
for page in "${pages[@]}"; do
  name=$(basename "$page" .1)
  LC_ALL=C.UTF-8 groff -man -ww -z "$page" >"$tmp/groff.out" 2>&1
  [ -s "$tmp/groff.out" ] && { cat "$tmp/groff.out"; fail "$name: groff warns"; }
  LC_ALL=C.UTF-8 MANWIDTH=80 MANROFFOPT=-ww MAN_KEEP_FORMATTING= MANPAGER=cat PAGER=cat \
    man -l "$page" >"$tmp/$name.txt" 2>"$tmp/man.err" || fail "$name: man -l failed"
  [ -s "$tmp/man.err" ] && { cat "$tmp/man.err"; fail "$name: man -l warns"; }
  for s in "${sections[@]}"; do
    grep -qx "$s" "$tmp/$name.txt" || fail "$name: no $s section"
  done
  grep -qxE "OPTIONS|COMMANDS" "$tmp/$name.txt" || fail "$name: neither OPTIONS nor COMMANDS"
  long=$(LC_ALL=C.UTF-8 grep -E '^.{81}' "$tmp/$name.txt")
  [ -z "$long" ] || fail "$name: lines wider than 80 columns: $long"
done

# Every command of rfutil's help has its entry under COMMANDS.
if [ -f "$mandir/rfutil.1" ]; then
  "$bindir/rfutil" --help >"$tmp/help.txt" || fail "rfutil --help failed"
  commands=$(sed -n 's/^  rfutil \([a-z]*\) .*/\1/p' "$tmp/help.txt")
  [ -n "$commands" ] || fail "rfutil --help lists no commands"
  sed -n '/^COMMANDS$/,/^[A-Z]/p' "$tmp/rfutil.txt" >"$tmp/commands.txt"
  for c in $commands; do
    grep -qE "^ {7}$c( |$)" "$tmp/commands.txt" || fail "rfutil.1 has no entry for $c under COMMANDS"
  done
fi
[ $status -eq 0 ] && echo "PASS: ${#pages[@]} pages"
exit $status
