#!/usr/bin/env bash
# Cold start to first paint, korvelle against the bare WebKitGTK reference, the
# same page, alternating runs in one session; then the PSS of each program with
# its WebKit processes, a second after the first paint.
set -euo pipefail
build=${BUILD:-build}
runs=${RUNS:-10}
korvelle=$(readlink -f "$build/korvelle")
reference=$(readlink -f "$build/bench/start_reference")
home=$(mktemp -d /tmp/velmora-bench.XXXXXX)
trap 'rm -rf "$home"' EXIT
mkdir -m 700 "$home/run"
export HOME="$home" XDG_RUNTIME_DIR="$home/run" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" \
  XDG_CONFIG_HOME="$home/config" NO_AT_BRIDGE=1 VELMORA_BENCH_FIRST_PAINT=1 KORVELLE="$korvelle" REFERENCE="$reference" RUNS="$runs"
xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- python3 - <<'PY'
import os, subprocess, statistics, time

def start(binary):
    t0 = time.time() * 1000
    p = subprocess.Popen([binary], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    out, _ = p.communicate(timeout=60)
    for line in out.splitlines():
        if line.startswith("first-paint "):
            return float(line.split()[1]) - t0
    raise SystemExit(f"{binary}: no first paint")

def tree(pid):
    pids = [pid]
    for p in list(pids):
        try:
            kids = open(f"/proc/{p}/task/{p}/children").read().split()
        except OSError:
            kids = []
        pids += [int(k) for k in kids]
    return pids

def descendants(pid):
    seen, todo = [], [pid]
    while todo:
        p = todo.pop()
        seen.append(p)
        try:
            todo += [int(k) for k in open(f"/proc/{p}/task/{p}/children").read().split()]
        except OSError:
            pass
    return seen

def pss(binary):
    env = dict(os.environ, BENCH_STAY="1")
    p = subprocess.Popen([binary], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, env=env)
    while True:
        line = p.stdout.readline()
        if not line or line.startswith("first-paint "):
            break
    time.sleep(1.5)
    total, host = 0, 0
    for q in descendants(p.pid):
        try:
            for l in open(f"/proc/{q}/smaps_rollup"):
                if l.startswith("Pss:"):
                    kb = int(l.split()[1])
                    total += kb
                    if q == p.pid:
                        host = kb
        except OSError:
            pass
    rss = 0
    for l in open(f"/proc/{p.pid}/status"):
        if l.startswith("VmRSS:"):
            rss = int(l.split()[1])
    p.kill(); p.wait()
    return total / 1024, host / 1024, rss / 1024

k, r = [], []
start(os.environ["KORVELLE"]); start(os.environ["REFERENCE"])  # warm the caches once
for _ in range(int(os.environ["RUNS"])):
    k.append(start(os.environ["KORVELLE"]))
    r.append(start(os.environ["REFERENCE"]))
mk, mr = statistics.median(k), statistics.median(r)
print(f"start to first paint, median of {len(k)}: korvelle {mk:.0f} ms (min {min(k):.0f}, max {max(k):.0f}), "
      f"reference {mr:.0f} ms (min {min(r):.0f}, max {max(r):.0f}); ratio {mk / mr:.3f}")
kt, kh, krss = pss(os.environ["KORVELLE"])
rt, rh, rrss = pss(os.environ["REFERENCE"])
print(f"memory (PSS, host + WebKit processes): korvelle {kt:.0f} MB (host {kh:.0f} MB PSS, {krss:.0f} MB RSS), "
      f"reference {rt:.0f} MB (host {rh:.0f} MB PSS, {rrss:.0f} MB RSS); ratio {kt / rt:.3f}")
PY
