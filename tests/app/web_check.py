#!/usr/bin/python3
"""Runs the web's own validators on rodazir's JSON and HTML renderings.

web_check.py EXPORTDUMP SCHEMA TOOLS

Installs the validators pinned in webcheck/package-lock.json into the folder
TOOLS with npm (once), runs EXPORTDUMP into a temporary folder, then: ajv in
strict mode compiles the schema and validates every JSON; the Nu Html
Checker (vnu.jar, with Java) checks every HTML page; axe-core runs inside
headless Chromium on every page (on a copy with axe added: the pages hold no
script). Exits 77 (skipped) when npm cannot install the validators, saying so.
"""
import glob
import html
import json
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
failures = []

RUNNER = """<script src="file://%s"></script>
<script>
axe.run(document, {resultTypes: ["violations"]}).then(r => {
  const out = document.createElement("pre");
  out.id = "axe-result";
  out.textContent = JSON.stringify(r.violations.map(v => ({id: v.id, impact: v.impact, nodes: v.nodes.length})));
  document.body.appendChild(out);
});
</script>
"""


def install(tools):
    """The validators in tools/node_modules; None when npm cannot install them."""
    if os.path.exists(os.path.join(tools, "node_modules", "vnu-jar")):
        return tools
    if not shutil.which("npm"):
        return None
    os.makedirs(tools, exist_ok=True)
    for f in ("package.json", "package-lock.json"):
        shutil.copy(os.path.join(HERE, "webcheck", f), tools)
    r = subprocess.run(["npm", "ci", "--no-audit", "--no-fund"], cwd=tools, capture_output=True, text=True,
                       timeout=600)
    if r.returncode != 0:
        print(r.stdout, r.stderr)
        return None
    return tools


def axe(binary, profile, page, axejs):
    """The violations axe finds on a copy of page, or None when it did not run."""
    copy = page[:-5] + "-axe.html"
    text = open(page, encoding="utf-8").read()
    with open(copy, "w", encoding="utf-8") as f:
        f.write(text.replace("</body>", RUNNER % axejs + "</body>"))
    flags = ["--headless=new", "--disable-gpu", "--no-first-run", "--disable-background-networking",
             "--disable-component-update", "--disable-sync", "--user-data-dir=" + profile,
             "--allow-file-access-from-files", "--virtual-time-budget=30000", "--window-size=1280,900"]
    if os.geteuid() == 0:
        flags.append("--no-sandbox")
    dom = subprocess.run([binary] + flags + ["--dump-dom", "file://" + copy], capture_output=True, text=True,
                         timeout=240).stdout
    os.remove(copy)
    start, end = dom.find('<pre id="axe-result">'), dom.rfind("</pre>")
    if start < 0 or end < 0:
        return None
    return json.loads(html.unescape(dom[start + len('<pre id="axe-result">'):end]))


def main():
    dump, schema, tools = sys.argv[1], sys.argv[2], sys.argv[3]
    tools = install(tools)
    if not tools:
        if not shutil.which("npm"):
            print("SKIP: npm is not installed (it comes with the machine's Node.js), so ajv, axe-core and vnu-jar are not")
        else:
            print("SKIP: npm could not install ajv, axe-core and vnu-jar (no registry?)")
        return 77
    modules = os.path.join(tools, "node_modules")
    out = tempfile.mkdtemp()
    profile = tempfile.mkdtemp()
    try:
        subprocess.run([dump, out], check=True, stdout=subprocess.DEVNULL)
        docs = sorted(glob.glob(os.path.join(out, "*.json")))
        pages = sorted(glob.glob(os.path.join(out, "*.html")))
        r = subprocess.run(["node", os.path.join(HERE, "webcheck", "ajv_check.js"), schema] + docs,
                           env=dict(os.environ, NODE_PATH=modules), capture_output=True, text=True)
        print(r.stdout.strip())
        if r.returncode != 0:
            failures.append("ajv: " + r.stdout + r.stderr)
        r = subprocess.run(["java", "-jar", os.path.join(modules, "vnu-jar", "build", "dist", "vnu.jar"),
                            "--format", "json"] + pages, capture_output=True, text=True, timeout=600)
        messages = json.loads(r.stderr or '{"messages": []}')["messages"]
        bad = [m for m in messages if m.get("type") == "error" or m.get("subType") == "warning"]
        print(f"vnu: {len(pages)} pages, {len(bad)} errors and warnings")
        for m in bad:
            failures.append(f"vnu: {os.path.basename(m.get('url', ''))}:{m.get('lastLine')}: {m.get('message')}")
        binary = shutil.which("chromium")
        axejs = os.path.join(modules, "axe-core", "axe.min.js")
        for page in pages:
            v = axe(binary, profile, page, axejs)
            if v is None:
                failures.append(f"axe: did not run on {os.path.basename(page)}")
            for x in v or []:
                failures.append(f"axe: {os.path.basename(page)}: {x['id']} ({x['impact']}, {x['nodes']} nodes)")
        print(f"axe: {len(pages)} pages")
    finally:
        shutil.rmtree(out, ignore_errors=True)
        shutil.rmtree(profile, ignore_errors=True)
    for f in failures:
        print("FAIL:", f)
    print(f"{len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
