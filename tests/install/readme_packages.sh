#!/usr/bin/env bash
# readme_packages.sh SOURCE_DIR: the README's install lines name exactly the
# packages of scripts/packages/: the apt-get line those of programs, the
# package section those that package adds.
set -uo pipefail
src=$1
fail=0
list() { sed -e 's/#.*//' -e 's/[[:space:]]//g' -e '/^$/d' "$src/scripts/packages/$1" | sort; }
line=$(grep -o 'apt-get install -y --no-install-recommends [^`]*' "$src/README.md")
[ "$(wc -l <<<"$line")" = 1 ] || { echo "FAIL: not one apt-get install line in the README: $line"; exit 1; }
readme=$(sed 's/.*--no-install-recommends //' <<<"$line" | tr ' ' '\n' | sed '/^$/d' | sort)
if [ "$readme" != "$(list programs)" ]; then
  echo "FAIL: the README installs"; echo "$readme"; echo "scripts/packages/programs lists"; list programs
  fail=1
fi
# "`scripts/package` also needs `dpkg-dev` and `file`": every package of its list named there.
para=$(tr '\n' ' ' <"$src/README.md" | grep -o '`scripts/package`[^)]*needs[^)]*')
for p in $(list package); do
  grep -q "\`$p\`" <<<"$para" || { echo "FAIL: the README's package section does not name $p"; fail=1; }
done
[ "$(grep -o '`[a-z0-9.+-]*`' <<<"$para" | grep -vc scripts/package)" = "$(list package | wc -l)" ] ||
  { echo "FAIL: the README's package section names other packages: $para"; fail=1; }
[ $fail = 0 ] && echo "the README's install lines match scripts/packages/"
exit $fail
