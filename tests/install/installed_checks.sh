#!/usr/bin/env bash
# installed_checks.sh PREFIX WORKDIR: runs the installed programs under PREFIX
# in WORKDIR, headless, and checks what they print and write.
set -uo pipefail
prefix=$1
work=$2
cd "$work" || exit 1

# Reports a failed check and ends the run.
fail() { echo "FAIL: $*"; exit 1; }

# Runs a command headless (no terminal: input from /dev/null, output to
# files named by the first argument); fails unless it exits with status 0.
run() {
  local name=$1; shift
  "$@" </dev/null >"$name.out" 2>"$name.err"
  local rc=$?
  [ $rc -eq 0 ] || { cat "$name.out" "$name.err"; fail "$* ended with status $rc"; }
}

# The usage screen, printed as text.
run usage "$prefix/bin/rodazir" '/?'
grep -q "Usage: RODAZIR" usage.out || fail "rodazir /? printed no usage text"
grep -qF "rodazir /p <Poll> /<output option>" usage.out || fail "rodazir /? lacks the poll line"
[ ! -s usage.err ] || { cat usage.err; fail "rodazir /? wrote to standard error"; }

# rfutil's help.
run help "$prefix/bin/rfutil" --help
grep -q "rfutil create FILE DESCFILE" help.out || fail "rfutil --help printed no command list"

# The demo command: data in a folder of its own, a batch report into a file there.
run demo "$prefix/bin/rodazir-demo" "$work/demo" /p Favorite Color /f report.txt
for f in qorpnqs2.dat qorpnqp2.dat qorpnqq2.dat qorpnqa2.dat qorpnqt2.dat; do
  [ -f "demo/$f" ] || fail "rodazir-demo built no $f"
done
[ -f demo/report.txt ] || fail "rodazir-demo wrote no report into its folder"
head -1 demo/report.txt | grep -qE $'^[0-9]{2}/[0-9]{2}/[0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2}\r$' ||
  fail "the report does not start with the date and time line"
grep -q $'^Report for Poll \'FAVORITE COLOR\':\r$' demo/report.txt || fail "the report lacks its header line"
[ ! -e report.txt ] || fail "the report landed outside the demo folder"

# The installed rfutil reads the installed demo data.
run stat "$prefix/bin/rfutil" stat demo/qorpnqp2.dat
grep -q "^Record Length = 443$" stat.out || fail "rfutil stat shows no definition record length"
grep -qE "^Total Records = [1-9][0-9]*$" stat.out || fail "rfutil stat counts no definitions"

# Without a folder argument the demo goes to the user's data folder.
run xdg env XDG_DATA_HOME="$work/xdg" "$prefix/bin/rodazir-demo" /P Favorite Color /f x.txt
grep -q "Report for Poll" "$work/xdg/rodazir/demo/x.txt" || fail "no report in \$XDG_DATA_HOME/rodazir/demo"
run home "$prefix/bin/rodazir-demo" /q New User Questionnaire /f q.txt
grep -q $'^Report for Questionnaire \'NEW USER QUESTIONNAIRE\':\r$' "$HOME/.local/share/rodazir/demo/q.txt" ||
  fail "no report in ~/.local/share/rodazir/demo"

# The Linux command line's words are rodazir's, not a folder.
run linux env XDG_DATA_HOME="$work/xdg" "$prefix/bin/rodazir-demo" poll 'favorite color'
grep -q "^Report for Poll 'FAVORITE COLOR':$" linux.out || fail "rodazir-demo poll wrote no report to standard output"
[ ! -e poll ] || fail "rodazir-demo took poll for a folder"
run options env XDG_DATA_HOME="$work/xdg" "$prefix/bin/rodazir-demo" -d "$work/demo" list polls
grep -qx "FAVORITE COLOR" options.out || fail "rodazir-demo -d ... list polls listed no poll"

# A second run in the demo's own folder builds the data again.
run again "$prefix/bin/rodazir-demo" "$work/demo" /p Favorite Color /f again.txt
[ -f demo/again.txt ] || fail "a second rodazir-demo run in its folder wrote no report"

# A folder holding record files that the demo did not make is left alone.
mkdir -p board && printf 'board data' >board/qorpnqp2.dat
"$prefix/bin/rodazir-demo" "$work/board" /p Favorite Color /f b.txt </dev/null >board.out 2>board.err
rc=$?
[ $rc -eq 1 ] || fail "rodazir-demo in a board's folder ended with status $rc, not 1"
[ "$(cat board/qorpnqp2.dat)" = "board data" ] || fail "rodazir-demo replaced a board's record file"
[ ! -e board/qorpnqs2.dat ] && [ ! -e board/b.txt ] || fail "rodazir-demo wrote into a board's folder"
grep -q "not demo data" board.err || fail "rodazir-demo did not say why it stopped"

# Its own help.
run demohelp "$prefix/bin/rodazir-demo" --help
grep -q "usage: rodazir-demo \[DIR\]" demohelp.out || fail "rodazir-demo --help printed no usage"
echo "installed programs: all checks passed"
