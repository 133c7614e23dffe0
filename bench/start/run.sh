#!/usr/bin/env bash
# Start with a document to its text painted in the writing area: korvelle
# against the bare WebKitGTK reference (one window, one view, the same text in
# a plain text area), alternating run by run. Every run gets a fresh HOME and a
# D-Bus session of its own, so each is a first start: the helper processes it
# brings up on the bus (portals, keyring, accessibility bus) are counted, and
# memory (PSS of the program with its WebKit processes, and of the helpers) is
# read in every run a second after the paint. Prints pairwise ratios with their
# spread. BENCH_DROP_CACHES=1 drops the page cache before each run (root only;
# off by default, the machine is shared).
set -euo pipefail
build=${BUILD:-build}
runs=${RUNS:-10}
korvelle=$(readlink -f "$build/korvelle")
reference=$(readlink -f "$build/bench/start_reference")
work=$(mktemp -d "${TMPDIR:-/tmp}/velmora-bench-start.XXXXXX")
trap 'rm -rf "$work"' EXIT
# No NO_AT_BRIDGE: the accessibility bus a first start brings up is part of what is counted.
unset NO_AT_BRIDGE
export KORVELLE="$korvelle" REFERENCE="$reference" RUNS="$runs" WORK="$work" VELMORA_BENCH_FIRST_PAINT=1
status=0
xvfb-run -a -s "-screen 0 1600x1000x24" python3 - <<'PY' || status=$?
import os, select, signal, statistics, subprocess, tempfile, time

work = os.environ["WORK"]
# The document: 200 KB of Markdown; its first line is what the probe waits for.
marker = "基准文档 velmora start marker"
doc = os.path.join(work, "doc.md")
with open(doc, "w", encoding="utf-8") as f:
    f.write(f"# {marker}\n\n" + ("Some **bold** text, 一些中文内容，还有 `code`。\n\n" * 3000))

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

def one(binary):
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
    t0 = time.time() * 1000
    p = subprocess.Popen(["dbus-run-session", "--", binary, doc], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                         env=env, text=True, start_new_session=True)
    paint = None
    deadline = time.time() + 60
    while paint is None and time.time() < deadline:
        ready, _, _ = select.select([p.stdout], [], [], 1)
        if ready:
            line = p.stdout.readline()
            if not line:
                break
            if line.startswith("first-paint "):
                paint = float(line.split()[1]) - t0
    if paint is None:
        os.killpg(p.pid, signal.SIGKILL)
        raise SystemExit(f"{binary}: the document text was never painted")
    time.sleep(1.0)
    everything = descendants(p.pid)
    program = next((q for q in everything if os.path.realpath(f"/proc/{q}/exe") == binary), None)
    ours = set(descendants(program)) if program else set()
    address = environ(program).get("DBUS_SESSION_BUS_ADDRESS") if program else None
    around = set(everything) | (set(on_bus(address)) if address else set())
    helpers = [q for q in around if q not in ours and q != p.pid and comm(q) not in ("dbus-daemon", "dbus-run-sessio")]
    result = (paint, pss_mb(ours), pss_mb(helpers), sorted(comm(q) for q in helpers))
    os.killpg(p.pid, signal.SIGTERM)
    try:
        p.wait(timeout=10)
    except subprocess.TimeoutExpired:
        os.killpg(p.pid, signal.SIGKILL)
        p.wait()
    return result

def spread(values):
    v = sorted(values)
    q = statistics.quantiles(v, n=4) if len(v) >= 2 else [v[0]] * 3
    return f"median {statistics.median(v):.2f}, quartiles {q[0]:.2f}–{q[2]:.2f}, range {v[0]:.2f}–{v[-1]:.2f}"

k, r = [], []
for _ in range(int(os.environ["RUNS"])):
    k.append(one(os.environ["KORVELLE"]))
    r.append(one(os.environ["REFERENCE"]))
n = len(k)
print(f"{n} alternating pairs, each run a first start (fresh HOME, own D-Bus session), document of 200 KB")
print(f"to the text painted: korvelle median {statistics.median(x[0] for x in k):.0f} ms, "
      f"reference median {statistics.median(x[0] for x in r):.0f} ms")
print("  ratio korvelle/reference:", spread([a[0] / b[0] for a, b in zip(k, r)]))
print(f"memory a second after the paint (PSS, program + WebKit processes): korvelle median "
      f"{statistics.median(x[1] for x in k):.0f} MB, reference median {statistics.median(x[1] for x in r):.0f} MB")
print("  ratio korvelle/reference:", spread([a[1] / b[1] for a, b in zip(k, r)]))
for name, runs_ in (("korvelle", k), ("reference", r)):
    counts = [len(x[3]) for x in runs_]
    print(f"helpers a first start brought up outside the process tree, {name}: {min(counts)}–{max(counts)} "
          f"processes, {statistics.median(x[2] for x in runs_):.0f} MB PSS (median); in the first run: "
          f"{', '.join(runs_[0][3]) or 'none'}")
PY
exit $status
