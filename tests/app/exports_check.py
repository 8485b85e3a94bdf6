#!/usr/bin/python3
"""Reads rodazir's CSV, JSON and HTML renderings with other programs.

exports_check.py EXPORTDUMP SCHEMA [SCREENSHOT]

Runs EXPORTDUMP into a temporary folder, then: reads every CSV back with
Python's csv module and compares its rows with the JSON rendering of the same
report; validates every JSON against the JSON Schema; parses every HTML page
and checks its elements (no script, no external resource, one bar per
counted choice); opens the demo poll page in headless Chromium and checks
that each bar's drawn width matches its percentage. SCREENSHOT, if given,
receives a PNG of the demo poll page.
"""
import csv
import html.parser
import io
import json
import os
import shutil
import subprocess
import sys
import tempfile

import jsonschema

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)


def readcsv(path):
    with open(path, newline="", encoding="utf-8") as f:
        data = f.read()
    check("\r\n" in data, f"{path}: rows end in CR LF")
    return list(csv.reader(io.StringIO(data, newline=""), strict=True))


SUMMARY = ["definition", "type", "question", "question_text", "choice", "choice_text", "count", "total",
           "percent"]
ANSWERS = ["definition", "user_id", "question", "question_text", "answer"]


def summaryrows(doc):
    rows = []
    d = doc["definition"]
    for q in doc["questions"]:
        base = [d["name"], d["type"], str(q["number"]), q["text"]]
        if not q["tallied"]:
            rows.append(base + ["", "", "", "", ""])
            continue
        for c in q["choices"]:
            rows.append(base + [c["letter"], c["text"], str(c.get("count", "")), str(q["total"]),
                                c.get("percent", "")])
    return rows


def answerrows(doc):
    uid = doc.get("user_id")
    return [[doc["definition"]["name"], a.get("user_id", uid), str(a["question"]), a["question_text"],
             a["answer"]] for a in doc["answers"]]


def checkcsv(out, stem, table="summary"):
    path = os.path.join(out, stem + ("_answers" if table == "answers" else "") + ".csv")
    rows = readcsv(path)
    doc = json.load(open(os.path.join(out, stem + ".json"), encoding="utf-8"))
    want = answerrows(doc) if table == "answers" or doc["report"] == "user" else summaryrows(doc)
    header = ANSWERS if table == "answers" or doc["report"] == "user" else SUMMARY
    check(rows[:1] == [header], f"{path}: header {rows[:1]}")
    check(rows[1:] == want, f"{path}: rows differ from the JSON's\n{rows[1:]}\n{want}")
    return rows


class Page(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.tags = []
        self.attrs = []
        self.text = []

    def handle_starttag(self, tag, attrs):
        self.tags.append(tag)
        self.attrs.append((tag, dict(attrs)))

    def handle_data(self, data):
        self.text.append(data)


def checkhtml(out, stem):
    path = os.path.join(out, stem + ".html")
    page = Page()
    page.feed(open(path, encoding="utf-8").read())
    doc = json.load(open(os.path.join(out, stem + ".json"), encoding="utf-8"))
    check("script" not in page.tags, f"{path}: a script element")
    for tag, a in page.attrs:
        for name in ("src", "href", "srcset", "action"):
            check(name not in a, f"{path}: external resource {tag} {name}")
        check(not any(k.startswith("on") for k in a), f"{path}: an event handler on {tag}")
    check(page.tags.count("h1") == 1 and "title" in page.tags, f"{path}: title and heading")
    bars = [a for t, a in page.attrs if t == "rect" and a.get("class") == "bar"]
    counted = [c for q in doc.get("questions", []) if q["tallied"] and q["total"] for c in q["choices"]]
    check(len(bars) == len(counted), f"{path}: {len(bars)} bars for {len(counted)} counted choices")
    check(page.tags.count("svg") == len([q for q in doc.get("questions", []) if q["tallied"] and q["total"]]),
          f"{path}: one chart per counted question")
    if doc["report"] != "poll":
        rows = page.tags.count("tr")
        tallied = [q for q in doc.get("questions", []) if q["tallied"]]
        want = len(doc["answers"]) + 1 + sum(len(q["choices"]) + 1 for q in tallied)
        check(rows == want, f"{path}: {rows} table rows, {want} expected")
    text = "".join(page.text)
    for q in doc.get("questions", []):
        check(q["text"] in text, f"{path}: question text {q['text']!r} not shown")
    for a in doc.get("answers", []):
        check(a["answer"] in text, f"{path}: answer {a['answer']!r} not shown")


WRAPPER = """<!DOCTYPE html>
<html><body>
<iframe id="page" src="%s" style="width:1000px;height:4000px;border:0"></iframe>
<script>
window.addEventListener("load", () => {
  const d = document.getElementById("page").contentDocument;
  const charts = [...d.querySelectorAll("svg.chart")].map(svg => {
    const track = svg.querySelector("rect.track").getBoundingClientRect().width;
    return [...svg.querySelectorAll("rect.bar")].map(b =>
      [b.getBoundingClientRect().width / track * 100, b.dataset.percent]);
  });
  const out = document.createElement("pre");
  out.id = "result";
  out.textContent = JSON.stringify({charts: charts, scripts: d.scripts.length, title: d.title});
  document.body.appendChild(out);
});
</script>
</body></html>
"""


def chromium(binary, profile, args):
    """Runs headless Chromium once (no driver, no network) and returns its output."""
    flags = ["--headless=new", "--disable-gpu", "--disable-quic", "--no-first-run",
             "--disable-background-networking", "--disable-component-update", "--disable-sync",
             "--user-data-dir=" + profile, "--allow-file-access-from-files", "--window-size=1000,1400"]
    if os.geteuid() == 0:
        flags.append("--no-sandbox")  # Chromium will not start as root otherwise
    r = subprocess.run([binary] + flags + args, capture_output=True, text=True, timeout=120)
    return r.stdout


def checkbrowser(out, screenshot):
    """Opens pages in headless Chromium: a wrapper page measures each bar of the
    report shown in its frame (same origin: file access from files allowed)."""
    binary = shutil.which("chromium")
    if not binary:
        failures.append("chromium is needed (Debian package chromium)")
        return
    profile = tempfile.mkdtemp()
    try:
        for stem in ("poll", "quest", "hostile_poll"):
            doc = json.load(open(os.path.join(out, stem + ".json"), encoding="utf-8"))
            wrapper = os.path.join(out, stem + "-measure.html")
            with open(wrapper, "w", encoding="utf-8") as f:
                f.write(WRAPPER % (stem + ".html"))
            dom = chromium(binary, profile, ["--dump-dom", "file://" + wrapper])
            start, end = dom.find('<pre id="result">'), dom.find("</pre>")
            if start < 0 or end < 0:
                failures.append(f"{stem}: the browser measured nothing:\n{dom[:500]}")
                continue
            result = json.loads(html.unescape(dom[start + len('<pre id="result">'):end]))
            drawn = result["charts"]
            counted = [q for q in doc["questions"] if q["tallied"] and q["total"]]
            check(len(drawn) == len(counted), f"{stem}: {len(drawn)} charts drawn")
            for q, bars in zip(counted, drawn):
                check(len(bars) == len(q["choices"]), f"{stem}: {len(bars)} bars for question {q['number']}")
                for c, (width, percent) in zip(q["choices"], bars):
                    share = 100.0 * c["count"] / q["total"]
                    check(abs(width - share) < 0.05, f"{stem}: bar {c['letter']} drawn {width:.2f}% for {share:.2f}%")
                    check(percent == c["percent"] and 0 <= share - float(percent) < 0.1,
                          f"{stem}: bar {c['letter']} labelled {percent} for {share:.2f}%")
            check(result["scripts"] == 0, f"{stem}: the page holds a script")
            if stem == "hostile_poll":
                check(result["title"].startswith('Report for Poll \'"Q", <script>&amp;'), f"title {result['title']!r}")
            if stem == "poll" and screenshot:
                chromium(binary, profile, ["--screenshot=" + screenshot, "file://" + os.path.join(out, "poll.html")])
                check(os.path.exists(screenshot), "no screenshot was written")
    finally:
        shutil.rmtree(profile, ignore_errors=True)


def main():
    dump, schemapath = sys.argv[1], sys.argv[2]
    screenshot = sys.argv[3] if len(sys.argv) > 3 else None
    schema = json.load(open(schemapath, encoding="utf-8"))
    jsonschema.Draft202012Validator.check_schema(schema)
    out = tempfile.mkdtemp()
    try:
        subprocess.run([dump, out], check=True)
        stems = ["poll", "quest", "user", "hostile_poll", "hostile_quest", "hostile_user"]
        for stem in stems:
            doc = json.load(open(os.path.join(out, stem + ".json"), encoding="utf-8"))
            errors = list(jsonschema.Draft202012Validator(schema).iter_errors(doc))
            check(not errors, f"{stem}.json: {[e.message for e in errors]}")
            checkcsv(out, stem)
            checkhtml(out, stem)
        checkcsv(out, "quest", "answers")
        rows = readcsv(os.path.join(out, "hostile_poll.csv"))
        check(rows[1][0] == '"Q", <script>&amp; \u263a\u00e9', f"hostile name read back as {rows[1][0]!r}")
        check(rows[1][3].split("\n")[1] == "Line two <tag> & more", f"hostile text read back as {rows[1][3]!r}")
        checkbrowser(out, screenshot)
    finally:
        shutil.rmtree(out, ignore_errors=True)
    for f in failures:
        print("FAIL:", f)
    print(f"{len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
