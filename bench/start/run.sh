#!/usr/bin/env bash
# Start with a document to its text painted in the writing area: korvelle
# against the bare WebKitGTK reference (one window, one view, the same text in
# a plain text area) and against the same built page in a Chromium app window
# (Debian's chromium, --app, a fresh profile; the document given to the page as
# a stored draft, since a browser page has no host to open a file), in turn run
# by run. Every run gets a fresh HOME and a D-Bus session of its own, so each
# is a first start: the helper processes it brings up on the bus (portals,
# keyring, accessibility bus) are counted apart, and memory (PSS of every
# process of the program: korvelle with its WebKit processes, Chromium with
# its zygotes, renderers, GPU and utility processes) is read in every run a
# second after the paint. Prints pairwise ratios with their spread and the
# load average. BENCH_DROP_CACHES=1 drops the page cache before each run (root
# only; off by default, the machine is shared). CHROMIUM=0 leaves Chromium out.
# Two more programs take their turns: the engine's floor (the same bare window
# holding only the document's first screen, painted by the painter korvelle
# picks on this machine: the least a WebKitGTK program does to show the text;
# FLOOR=0 leaves it out), and, with BASE naming another
# build's folder, that build's korvelle (a change against the build before it,
# in the same run). The bare window and the floor are also set against
# Chromium: the part of a goal against Chromium that the engine itself bounds.
set -euo pipefail
build=${BUILD:-build}
runs=${RUNS:-10}
korvelle=$(readlink -f "$build/korvelle")
reference=$(readlink -f "$build/bench/start_reference")
base=${BASE:+$(readlink -f "$BASE/korvelle")}
work=$(mktemp -d "${TMPDIR:-/tmp}/velmora-bench-start.XXXXXX")
trap 'rm -rf "$work"' EXIT
# No NO_AT_BRIDGE: the accessibility bus a first start brings up is part of what is counted.
unset NO_AT_BRIDGE
root=$(cd "$(dirname "$0")/../.." && pwd)
export KORVELLE="$korvelle" REFERENCE="$reference" RUNS="$runs" WORK="$work" VELMORA_BENCH_FIRST_PAINT=1 \
  PAGE_DIR="$root/dist" CHROMIUM="${CHROMIUM:-1}" FLOOR="${FLOOR:-1}" KORVELLE_BASE="$base"
status=0
xvfb-run -a -s "-screen 0 1600x1000x24" python3 - <<'PY' || status=$?
import functools, glob, http.server, os, queue, re, signal, statistics, subprocess, tempfile, threading, time

work = os.environ["WORK"]
# The document: 200 KB of Markdown; its first line is what the probe waits for.
marker = "基准文档 velmora start marker"
doc = os.path.join(work, "doc.md")
with open(doc, "w", encoding="utf-8") as f:
    f.write(f"# {marker}\n\n" + ("Some **bold** text, 一些中文内容，还有 `code`。\n\n" * 3000))
# korvelle paints on the CPU where the machine shows no GPU device (framework/host/painting.cpp): so does the floor.
cpu_painter = os.environ.get("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "0" if glob.glob("/dev/dri/card*") or
                             glob.glob("/dev/dri/renderD*") or os.path.exists("/dev/nvidiactl") else "1") != "0"
# The floor's document: what the window shows of it at first (the first 60 lines).
first_screen = os.path.join(work, "first-screen.md")
with open(doc, encoding="utf-8") as f, open(first_screen, "w", encoding="utf-8") as out:
    out.write("".join(f.readlines()[:60]))

def children(pid):
    try:
        return [int(k) for k in open(f"/proc/{pid}/task/{pid}/children").read().split()]
    except OSError:
        return []

def descendants(pid):
    seen, todo = [], [pid]
    while todo:
        p = todo.pop()
        seen.append(p)
        todo += children(p)
    return seen

def comm(pid):
    try:
        return open(f"/proc/{pid}/comm").read().strip()
    except OSError:
        return "?"

def environ(pid):
    try:
        return dict(kv.split("=", 1) for kv in open(f"/proc/{pid}/environ").read().split("\0") if "=" in kv)
    except OSError:
        return {}

# Everything on the run's own session bus: D-Bus starts its services detached
# from the program's process tree, so they are found by the bus they serve.
def on_bus(address):
    found = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            e = environ(int(entry))
            if address in (e.get("DBUS_SESSION_BUS_ADDRESS"), e.get("DBUS_STARTER_ADDRESS")):
                found.append(int(entry))
    return found

def pss_mb(pids):
    total = 0
    for q in pids:
        try:
            for line in open(f"/proc/{q}/smaps_rollup"):
                if line.startswith("Pss:"):
                    total += int(line.split()[1])
        except OSError:
            pass
    return total / 1024

# The Chromium reference: the built page served on loopback, its index with
# two scripts in front of the page's own: one stores the document as the
# page's unsaved draft (what the page shows at start), one is korvelle's own
# paint probe, reporting through the console (Chromium logs it on stderr).
probe = subprocess.run([os.environ["REFERENCE"], "--paint-probe"], capture_output=True, text=True,
                       env=dict(os.environ, VELMORA_BENCH_PAINT_TEXT=marker), check=True).stdout
probe = probe.replace("window.webkit.messageHandlers.bench.postMessage(", "console.log('first-paint ' + ")
seed = """(function () {
  var x = new XMLHttpRequest();
  x.open('GET', '/__bench/doc.md', false);
  x.send();
  localStorage.setItem('velmora-app-mode', 'writing');
  localStorage.setItem('velmora-draft-unsaved', JSON.stringify({ path: null, name: 'doc.md', content: x.responseText, savedAt: 1, dirty: true }));
})();"""
page_dir = os.environ["PAGE_DIR"]
with open(os.path.join(page_dir, "index.html"), encoding="utf-8") as f:
    index = f.read().replace("<head>", '<head><script src="/__bench/seed.js"></script><script src="/__bench/probe.js"></script>', 1)
extra = {"/index.html": (index, "text/html"), "/": (index, "text/html"), "/__bench/seed.js": (seed, "text/javascript"),
         "/__bench/probe.js": (probe, "text/javascript"), "/__bench/doc.md": (open(doc, encoding="utf-8").read(), "text/plain")}

class Page(http.server.SimpleHTTPRequestHandler):
    def do_GET(self):
        if self.path in extra:
            body, kind = extra[self.path]
            data = body.encode("utf-8")
            self.send_response(200)
            self.send_header("Content-Type", kind + "; charset=utf-8")
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data)
        else:
            super().do_GET()
    def log_message(self, *args):
        pass

server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Page, directory=page_dir))
threading.Thread(target=server.serve_forever, daemon=True).start()
page_url = f"http://127.0.0.1:{server.server_address[1]}/index.html"
chromium_exe = "/usr/lib/chromium/chromium"

def cmdline(pid):
    try:
        return open(f"/proc/{pid}/cmdline", "rb").read().decode(errors="replace")
    except OSError:
        return ""

def one(name):
    if os.environ.get("BENCH_DROP_CACHES") == "1":
        subprocess.run(["sync"])
        with open("/proc/sys/vm/drop_caches", "w") as f:
            f.write("3\n")
    home = tempfile.mkdtemp(dir=work)
    os.mkdir(os.path.join(home, "run"), 0o700)
    env = dict(os.environ, HOME=home, XDG_RUNTIME_DIR=os.path.join(home, "run"),
               XDG_DATA_HOME=os.path.join(home, "data"), XDG_CACHE_HOME=os.path.join(home, "cache"),
               XDG_CONFIG_HOME=os.path.join(home, "config"), BENCH_STAY="1", VELMORA_BENCH_PAINT_TEXT=marker)
    env.pop("DBUS_SESSION_BUS_ADDRESS", None)
    if name == "floor" and cpu_painter:
        env["WEBKIT_SKIA_ENABLE_CPU_RENDERING"] = "1"
    profile = os.path.join(home, "chromium-profile")
    if name == "chromium":
        exe = chromium_exe
        argv = ["/usr/bin/chromium", f"--app={page_url}", f"--user-data-dir={profile}", "--no-sandbox", "--disable-gpu",
                "--no-first-run", "--no-default-browser-check", "--disable-background-networking",
                "--password-store=basic", "--window-size=1400,900", "--enable-logging=stderr", "--v=0"]
    else:
        exe = os.environ[{"korvelle": "KORVELLE", "base": "KORVELLE_BASE"}.get(name, "REFERENCE")]
        argv = [exe, first_screen if name == "floor" else doc]
    t0 = time.time() * 1000
    p = subprocess.Popen(["dbus-run-session", "--", *argv], stdout=subprocess.PIPE,
                         stderr=subprocess.STDOUT if name == "chromium" else subprocess.DEVNULL,
                         env=env, text=True, errors="replace", start_new_session=True)
    # Lines are read on a thread of their own: a read never waits on a pipe whose line is already buffered.
    lines = queue.Queue()
    threading.Thread(target=lambda: [lines.put(l) for l in p.stdout] + [lines.put(None)], daemon=True).start()
    paint = None
    deadline = time.time() + 60
    while paint is None and time.time() < deadline:
        try:
            line = lines.get(timeout=1)
        except queue.Empty:
            continue
        if line is None:
            break
        found = re.search(r"first-paint ([0-9.]+)", line)
        if found:
            paint = float(found.group(1)) - t0
    if paint is None:
        os.killpg(p.pid, signal.SIGKILL)
        raise SystemExit(f"{name}: the document text was never painted")
    time.sleep(1.0)
    everything = descendants(p.pid)
    program = next((q for q in everything if os.path.realpath(f"/proc/{q}/exe") == exe), None)
    ours = set(descendants(program)) if program else set()
    if name == "chromium":
        # Chromium's crash handler leaves the process tree; it is found by the profile it serves.
        ours |= {int(e) for e in os.listdir("/proc") if e.isdigit() and profile in cmdline(int(e))}
    address = environ(program).get("DBUS_SESSION_BUS_ADDRESS") if program else None
    around = set(everything) | (set(on_bus(address)) if address else set())
    helpers = [q for q in around if q not in ours and q != p.pid and comm(q) not in ("dbus-daemon", "dbus-run-sessio")]
    result = (paint, pss_mb(ours), pss_mb(helpers), sorted(comm(q) for q in helpers), len(ours))
    os.killpg(p.pid, signal.SIGTERM)
    for q in ours:
        try:
            os.kill(q, signal.SIGTERM)
        except OSError:
            pass
    try:
        p.wait(timeout=10)
    except subprocess.TimeoutExpired:
        os.killpg(p.pid, signal.SIGKILL)
        p.wait()
    return result

def spread(values):
    v = sorted(values)
    q = statistics.quantiles(v, n=4, method="inclusive") if len(v) >= 2 else [v[0]] * 3
    return f"median {statistics.median(v):.2f}, p75 {q[2]:.2f}, min–max {v[0]:.2f}–{v[-1]:.2f}"

def load():
    return " ".join(f"{x:.1f}" for x in os.getloadavg())

names = (["korvelle"] + (["base"] if os.environ["KORVELLE_BASE"] else []) + ["reference"]
         + (["floor"] if os.environ["FLOOR"] == "1" else []) + (["chromium"] if os.environ["CHROMIUM"] == "1" else []))
runs = {n: [] for n in names}
print(f"load average at the start: {load()} ({os.cpu_count()} cores)")
for i in range(int(os.environ["RUNS"])):
    # Each program takes each place in the order in turn.
    for n in names[i % len(names):] + names[:i % len(names)]:
        runs[n].append(one(n))
server.shutdown()
k = runs["korvelle"]
print(f"{len(k)} rounds, the programs in turn, each run a first start (fresh HOME, own D-Bus session), document of 200 KB"
      + (f"; the floor painted on the {'CPU' if cpu_painter else 'GPU'}, as korvelle here" if "floor" in names else ""))
labels = {"korvelle": "korvelle", "base": "the base build's korvelle", "reference": "the bare WebKitGTK window",
          "floor": "the bare window with the first screen only", "chromium": "the Chromium app window"}
goals = {("reference", 0): 1.05, ("chromium", 0): 0.9, ("reference", 1): 1.05, ("chromium", 1): 0.7}
pairs = [("korvelle", o) for o in names[1:]] + [(a, "chromium") for a in ("reference", "floor") if a in names and "chromium" in names]
measures = [(0, "to the text painted", "ms"), (1, "memory a second after the paint (PSS of every process of the program)", "MB")]
for m, what, unit in measures:
    for a, b in pairs:
        x, y = runs[a], runs[b]
        goal = f" (goal ≤ {goals[(b, m)]}×)" if a == "korvelle" and (b, m) in goals else ""
        count = f" ({x[0][4]} vs {y[0][4]} processes)" if m == 1 else ""
        print(f"{what}: {labels[a]} median {statistics.median(r[m] for r in x):.0f} {unit}, {labels[b]} median "
              f"{statistics.median(r[m] for r in y):.0f} {unit}{count}; ratio {spread([p[m] / q[m] for p, q in zip(x, y)])}{goal}")
for name in names:
    counts = [len(x[3]) for x in runs[name]]
    print(f"helpers a first start brought up outside the process tree, {name}: {min(counts)}–{max(counts)} "
          f"processes, {statistics.median(x[2] for x in runs[name]):.0f} MB PSS (median); in the first run: "
          f"{', '.join(runs[name][0][3]) or 'none'}")
print(f"load average at the end: {load()}")
PY
exit $status
