#!/usr/bin/python3
"""Opens rodazir's CSV in LibreOffice Calc and reads back what Calc made of it.

calc_check.py EXPORTDUMP

Runs EXPORTDUMP into a temporary folder, converts the CSVs of a poll whose
texts begin like formulas (=1+1, +1, -2, @SUM(A1), =cmd|' /C calc'!A0) and of
its respondents table with headless Calc (its own profile and HOME) into
flat OpenDocument, and checks every cell: none is a formula, every text cell
shows its stored text (behind the leading ' of a guarded one), every number
cell the number the CSV holds. The raw CSV (--csv-raw) is converted too, as a
control: there Calc does run =1+1, so the check can tell the two apart.
"""
import csv
import os
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

NS = {"table": "urn:oasis:names:tc:opendocument:xmlns:table:1.0",
      "office": "urn:oasis:names:tc:opendocument:xmlns:office:1.0",
      "text": "urn:oasis:names:tc:opendocument:xmlns:text:1.0"}
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)


def q(ns, name):
    return "{%s}%s" % (NS[ns], name)


def cells(fods):
    """The sheet's rows as lists of (value type, formula or None, text)."""
    rows = []
    for row in ET.parse(fods).getroot().iter(q("table", "table-row")):
        out = []
        for cell in row.findall(q("table", "table-cell")):
            repeat = int(cell.get(q("table", "number-columns-repeated"), "1"))
            text = "\n".join("".join(p.itertext()) for p in cell.findall(q("text", "p")))
            kind = cell.get(q("office", "value-type"))
            out += [(kind, cell.get(q("table", "formula")), text)] * min(repeat, 64)
        while out and out[-1][0] is None:
            out.pop()
        if out:
            rows.append(out)
    return rows


def calc(csvpath, out, home):
    """Converts csvpath with headless Calc; the path of the flat OpenDocument."""
    env = {"HOME": home, "PATH": "/usr/bin:/bin", "LC_ALL": "C.UTF-8", "SAL_USE_VCLPLUGIN": "svp"}
    profile = "file://" + os.path.join(home, "profile")
    # Import as CSV: comma, double quote, UTF-8 (76), from row 1.
    r = subprocess.run(["soffice", "-env:UserInstallation=" + profile, "--headless", "--norestore",
                        "--infilter=CSV:44,34,76,1", "--convert-to", "fods", "--outdir", out, csvpath],
                       env=env, capture_output=True, text=True, timeout=240)
    fods = os.path.join(out, os.path.splitext(os.path.basename(csvpath))[0] + ".fods")
    check(os.path.exists(fods), f"Calc wrote nothing for {csvpath}: {r.stdout} {r.stderr}")
    return fods


def checksheet(csvpath, fods, numbers):
    """Every cell of fods against the field of the CSV: text cells hold the field,
    number columns (by header name) the field's number, no cell a formula."""
    with open(csvpath, newline="", encoding="utf-8") as f:
        want = list(csv.reader(f))
    got = cells(fods)
    check(len(got) == len(want), f"{fods}: {len(got)} rows for {len(want)}")
    header = want[0]
    for r, (wrow, grow) in enumerate(zip(want, got)):
        grow = grow + [(None, None, "")] * (len(wrow) - len(grow))
        for c, (field, (kind, formula, text)) in enumerate(zip(wrow, grow)):
            where = f"{os.path.basename(csvpath)} row {r + 1} column {header[c]}"
            check(formula is None, f"{where}: Calc made {field!r} a formula {formula!r}")
            if r > 0 and header[c] in numbers and field:
                check(kind in ("float", "percentage") and float(text) == float(field),
                      f"{where}: {field!r} read as {kind} {text!r}")
            elif field:
                check(kind == "string" and text == field, f"{where}: {field!r} shows as {kind} {text!r}")


def main():
    dump = sys.argv[1]
    if not shutil.which("soffice"):
        print("FAIL: soffice is needed (Debian package libreoffice-calc-nogui)")
        return 1
    out = tempfile.mkdtemp()
    try:
        subprocess.run([dump, out], check=True)
        home = os.path.join(out, "home")
        os.mkdir(home)
        numbers = {"question", "count", "total", "percent"}
        for stem in ("formula_poll", "formula_respondents", "hostile_poll"):
            path = os.path.join(out, stem + ".csv")
            checksheet(path, calc(path, out, home), numbers)
        rows = cells(os.path.join(out, "formula_poll.fods"))
        check(rows[1][5][2] == "'=1+1" and rows[1][0][2] == "'=1+1", f"=1+1 shows as {rows[1][5]!r}")
        # The control: the raw CSV's =1+1 is run by Calc.
        raw = cells(calc(os.path.join(out, "formula_poll_raw.csv"), out, home))
        check(raw[1][5][1] is not None, f"raw =1+1 was not run: {raw[1][5]!r}")
    finally:
        shutil.rmtree(out, ignore_errors=True)
    for f in failures:
        print("FAIL:", f)
    print(f"{len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
