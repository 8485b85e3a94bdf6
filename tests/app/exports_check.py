#!/usr/bin/python3
"""Reads rodazir's CSV, JSON and HTML renderings with other programs.

exports_check.py EXPORTDUMP SCHEMA [PQGEN RODAZIR] [SCREENSHOT]

Runs EXPORTDUMP into a temporary folder, then: reads every CSV back with
Python's csv module and compares its rows with the JSON rendering of the same
report; validates every JSON against the JSON Schema; parses every HTML page
and checks its elements (no script, no external resource, one bar per
counted choice); opens the pages in headless Chromium 1280 and 390 pixels
wide (the demo's, hostile and damaged ones and, given PQGEN and RODAZIR, the
benchmark's largest questionnaire) and measures every label, bar and value
of the charts: none meets another or leaves its chart, the page never
scrolls sideways, chart text is at least 12 px and each bar is drawn at its
share clamped as the text report's bar. SCREENSHOT, if given, receives a
PNG of the demo poll page.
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


def guard(text):
    """A stored text as the CSV holds it: a leading ' before = + - @ TAB CR."""
    return "'" + text if text[:1] in ("=", "+", "-", "@", "\t", "\r") else text


def summaryrows(doc):
    rows = []
    d = doc["definition"]
    for q in doc["questions"]:
        base = [guard(d["name"]), d["type"], str(q["number"]), guard(q["text"])]
        if not q["tallied"]:
            rows.append(base + ["", "", "", "", ""])
            continue
        for c in q["choices"]:
            rows.append(base + [c["letter"], guard(c["text"]), str(c.get("count", "")), str(q["total"]),
                                c.get("percent", "")])
        if q["total"]:
            u = q["unlisted"]
            counts = sum(c["count"] for c in q["choices"]) + u["count"]
            check(counts == q["total"] or q["total"] < 0, f"question {q['number']}: counts add up to {counts}")
            if u["count"]:
                rows.append(base + ["", "", str(u["count"]), str(q["total"]), u["percent"]])
    return rows


def answerrows(doc):
    uid = doc.get("user_id")
    return [[guard(doc["definition"]["name"]), guard(a.get("user_id", uid)), str(a["question"]),
             guard(a["question_text"]), guard(a["answer"])] for a in doc["answers"]]


def respondentrows(doc):
    rows = [["definition", "user_id"] + ["q%d" % c["number"] for c in doc["columns"]]]
    for r in doc["respondents"]:
        row = [guard(doc["definition"]["name"]), guard(r["user_id"])]
        for cell in r["answers"]:
            row.append("" if cell is None else cell.get("letters") or guard(cell["answer"]))
        rows.append(row)
    return rows


def checkcsv(out, stem, table="summary"):
    path = os.path.join(out, stem + ("_answers" if table == "answers" else "") + ".csv")
    rows = readcsv(path)
    doc = json.load(open(os.path.join(out, stem + ".json"), encoding="utf-8"))
    if doc.get("table") == "respondents":
        want = respondentrows(doc)
        check(rows == want, f"{path}: rows differ from the JSON's\n{rows}\n{want}")
        return rows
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
    check(page.tags.count("main") == 1, f"{path}: one main landmark")
    bars = [a for t, a in page.attrs if t == "rect" and a.get("class") == "bar"]
    counted = [c for q in doc.get("questions", []) if q["tallied"] and q["total"] for c in q["choices"]]
    check(len(bars) == len(counted), f"{path}: {len(bars)} bars for {len(counted)} counted choices")
    charts = [a for t, a in page.attrs if t == "div" and a.get("class") == "chart"]
    check(len(charts) == len([q for q in doc.get("questions", []) if q["tallied"] and q["total"]]),
          f"{path}: one chart per counted question")
    for b in bars:
        check(0 <= float(b["width"]) <= 300, f"{path}: a bar {b['width']} wide on a track of 300")
    if doc.get("table") == "respondents":
        rows = page.tags.count("tr")
        check(rows == len(doc["respondents"]) + 1, f"{path}: {rows} table rows")
    elif doc["report"] != "poll":
        rows = page.tags.count("tr")
        tallied = [q for q in doc.get("questions", []) if q["tallied"]]
        unlisted = [q for q in tallied if q["total"] and q["unlisted"]["count"]]
        want = len(doc["answers"]) + 1 + sum(len(q["choices"]) + 1 for q in tallied) + len(unlisted)
        check(rows == want, f"{path}: {rows} table rows, {want} expected")
    text = "".join(page.text)
    for q in doc.get("questions", []):
        check(q["text"] in text, f"{path}: question text {q['text']!r} not shown")
    for a in doc.get("answers", []):
        check(a["answer"] in text, f"{path}: answer {a['answer']!r} not shown")


WRAPPER = """<!DOCTYPE html>
<html><body style="margin:0">
<iframe id="page" src="%s" style="width:%dpx;height:900px;border:0"></iframe>
<script>
window.addEventListener("load", () => {
  const d = document.getElementById("page").contentDocument;
  const w = d.defaultView;
  const box = e => { const r = e.getBoundingClientRect(); return [r.left, r.top, r.right, r.bottom]; };
  // A text's own extent (what it draws, even where it overflows its box).
  const textbox = e => { const g = d.createRange(); g.selectNodeContents(e); return box(g); };
  const charts = [...d.querySelectorAll("div.chart")].map(chart => ({
    box: box(chart),
    labels: [...chart.querySelectorAll(".label")].map(e => ({box: textbox(e), text: e.textContent,
                                                             font: parseFloat(w.getComputedStyle(e).fontSize)})),
    values: [...chart.querySelectorAll(".value")].map(e => ({box: textbox(e), font: parseFloat(w.getComputedStyle(e).fontSize)})),
    bars: [...chart.querySelectorAll("svg")].map(svg => ({box: box(svg),
      track: box(svg.querySelector("rect.track")), bar: box(svg.querySelector("rect.bar")),
      percent: svg.querySelector("rect.bar").dataset.percent})),
  }));
  const out = document.createElement("pre");
  out.id = "result";
  out.textContent = JSON.stringify({charts: charts, scripts: d.scripts.length, title: d.title,
    scrollWidth: d.documentElement.scrollWidth, clientWidth: d.documentElement.clientWidth});
  document.body.appendChild(out);
});
</script>
</body></html>
"""


def chromium(binary, profile, args, size="1400,1000"):
    """Runs headless Chromium once (no driver, no network) and returns its output."""
    flags = ["--headless=new", "--disable-gpu", "--disable-quic", "--no-first-run",
             "--disable-background-networking", "--disable-component-update", "--disable-sync",
             "--user-data-dir=" + profile, "--allow-file-access-from-files", "--window-size=" + size]
    if os.geteuid() == 0:
        flags.append("--no-sandbox")  # Chromium will not start as root otherwise
    r = subprocess.run([binary] + flags + args, capture_output=True, text=True, timeout=240)
    return r.stdout


def cdiv(a, b):
    """C's integer division (towards zero)."""
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b > 0) else -q


def barshare(count, total):
    """The share of its track a bar is drawn: the text report's bar rule in 300
    half units, clamped to the track."""
    if total == 0:
        return 0.0
    h = cdiv(2 * 150 * count + (total >> 1), total)
    return min(max(h, 0), 300) / 300.0


def overlap(a, b):
    return a[0] < b[2] - 0.5 and b[0] < a[2] - 0.5 and a[1] < b[3] - 0.5 and b[1] < a[3] - 0.5


def inside(a, b):
    return a[0] >= b[0] - 0.5 and a[2] <= b[2] + 0.5


def measure(binary, profile, out, page, width):
    """Opens page in a frame WIDTH pixels wide and returns what the browser measured."""
    wrapper = os.path.join(out, "measure-%d-%s" % (width, os.path.basename(page)))
    with open(wrapper, "w", encoding="utf-8") as f:
        f.write(WRAPPER % (os.path.basename(page), width))
    dom = chromium(binary, profile, ["--dump-dom", "file://" + wrapper])
    start, end = dom.find('<pre id="result">'), dom.find("</pre>")
    if start < 0 or end < 0:
        return None
    return json.loads(html.unescape(dom[start + len('<pre id="result">'):end]))


def checklayout(name, doc, result, width):
    """No label meets a bar or a value, nothing leaves its chart or the page,
    chart text is at least 12 px, every bar is drawn at its clamped share."""
    what = f"{name} at {width}px"
    check(result["scrollWidth"] <= result["clientWidth"],
          f"{what}: the page scrolls sideways ({result['scrollWidth']} > {result['clientWidth']})")
    counted = [q for q in doc.get("questions", []) if q["tallied"] and q["total"]]
    check(len(result["charts"]) == len(counted), f"{what}: {len(result['charts'])} charts drawn")
    for q, chart in zip(counted, result["charts"]):
        where = f"{what}, question {q['number']}"
        check(len(chart["bars"]) == len(q["choices"]) == len(chart["labels"]), f"{where}: bars and labels")
        check(chart["box"][2] <= result["clientWidth"] + 0.5, f"{where}: the chart runs off the page")
        boxes = [("label", l["box"]) for l in chart["labels"]] + [("bar", b["box"]) for b in chart["bars"]] + \
                [("value", v["box"]) for v in chart["values"]]
        for i, (ka, a) in enumerate(boxes):
            check(inside(a, chart["box"]), f"{where}: a {ka} leaves its chart {a} {chart['box']}")
            for kb, b in boxes[i + 1:]:
                check(not overlap(a, b), f"{where}: a {ka} {a} meets a {kb} {b}")
        for t in chart["labels"] + chart["values"]:
            check(t["font"] >= 12, f"{where}: chart text {t['font']}px")
        for c, bar in zip(q["choices"], chart["bars"]):
            track = bar["track"][2] - bar["track"][0]
            drawn = bar["bar"][2] - bar["bar"][0]
            want = barshare(c["count"], q["total"])
            check(abs(drawn / track - want) < 0.005, f"{where}: bar {c['letter']} drawn {drawn / track:.3f} for {want:.3f}")
            check(bar["bar"][0] >= bar["track"][0] - 0.5 and bar["bar"][2] <= bar["track"][2] + 0.5,
                  f"{where}: bar {c['letter']} leaves its track")
            check(bar["percent"] == c["percent"], f"{where}: bar {c['letter']} labelled {bar['percent']}")
    check(result["scripts"] == 0, f"{what}: the page holds a script")


def largequest(out, pqgen, rodazir):
    """The benchmark's large data set's largest questionnaire as HTML and JSON."""
    data = os.path.join(out, "large")
    subprocess.run([pqgen, data, "large"], check=True, stdout=subprocess.DEVNULL)
    name = [l.split(" ", 1)[1].strip() for l in open(os.path.join(data, "dataset.txt")) if
            l.startswith("largest_questionnaire ")][0]
    for f in ("html", "json"):
        subprocess.run([rodazir, "questionnaire", name, "--format", f, "-o", os.path.join(out, "large_quest." + f),
                        "-d", data], check=True)
    shutil.rmtree(data, ignore_errors=True)


def checkbrowser(out, screenshot, pqgen, rodazir):
    """Opens pages in headless Chromium in a frame 1280 and 390 pixels wide: a
    wrapper page measures the report shown in its frame (same origin: file
    access from files allowed)."""
    binary = shutil.which("chromium")
    if not binary:
        failures.append("chromium is needed (Debian package chromium)")
        return
    profile = tempfile.mkdtemp()
    try:
        stems = ["poll", "quest", "hostile_poll", "damaged_poll", "formula_poll", "quest_respondents",
                 "hostile_quest"]
        if pqgen and rodazir:
            largequest(out, pqgen, rodazir)
            stems.append("large_quest")
        for stem in stems:
            doc = json.load(open(os.path.join(out, stem + ".json"), encoding="utf-8"))
            for width in (1280, 390):
                result = measure(binary, profile, out, os.path.join(out, stem + ".html"), width)
                if result is None:
                    failures.append(f"{stem} at {width}px: the browser measured nothing")
                    continue
                checklayout(stem, doc, result, width)
                if stem == "hostile_poll":
                    check(result["title"].startswith('Report for Poll \'"Q", <script>&amp;'), f"title {result['title']!r}")
        if screenshot:
            chromium(binary, profile, ["--screenshot=" + screenshot, "file://" + os.path.join(out, "poll.html")],
                     "1000,1257")
            check(os.path.exists(screenshot), "no screenshot was written")
    finally:
        shutil.rmtree(profile, ignore_errors=True)


def main():
    dump, schemapath = sys.argv[1], sys.argv[2]
    pqgen = rodazir = screenshot = None
    args = sys.argv[3:]
    if len(args) >= 2 and not args[0].endswith(".png"):
        pqgen, rodazir, args = args[0], args[1], args[2:]
    screenshot = args[0] if args else None
    schema = json.load(open(schemapath, encoding="utf-8"))
    jsonschema.Draft202012Validator.check_schema(schema)
    out = tempfile.mkdtemp()
    try:
        subprocess.run([dump, out], check=True)
        stems = ["poll", "quest", "user", "hostile_poll", "hostile_quest", "hostile_user", "poll_respondents",
                 "quest_respondents", "formula_poll", "formula_respondents", "damaged_poll"]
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
        raw = readcsv(os.path.join(out, "formula_poll_raw.csv"))
        check(raw[1][0] == "=1+1" and raw[1][5] == "=1+1", f"raw csv: {raw[1]!r}")
        checkbrowser(out, screenshot, pqgen, rodazir)
    finally:
        shutil.rmtree(out, ignore_errors=True)
    for f in failures:
        print("FAIL:", f)
    print(f"{len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
