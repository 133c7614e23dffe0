// Takes one stretch of a Chromium trace apart: the main thread's time
// between two user-timing marks, as the engine's own work by event (self
// time, so nested events are not counted twice) and the script's by function
// (from the trace's CPU samples, self and inclusive). Not a benchmark: a
// tool for finding what a mount spends before its first paint.

/** The trace categories this needs. */
export const traceCategories = [
  'devtools.timeline',
  'disabled-by-default-devtools.timeline',
  'blink.user_timing',
  'v8.execute',
  'disabled-by-default-v8.cpu_profiler',
  'toplevel',
];

function markTimes(events, name) {
  return events.filter((e) => e.name === name && e.cat?.includes('blink.user_timing')).map((e) => e.ts).sort((a, b) => a - b);
}

// Self time per event name on one thread inside [from, to] (µs), each event clipped to the window.
function engineSelf(events, pid, tid, from, to) {
  const spans = events
    .filter((e) => e.ph === 'X' && e.pid === pid && e.tid === tid && typeof e.dur === 'number' && e.ts < to && e.ts + e.dur > from)
    .sort((a, b) => a.ts - b.ts || b.dur - a.dur);
  const self = new Map();
  const stack = [];
  const clip = (s, e) => Math.max(0, Math.min(e, to) - Math.max(s, from));
  const close = (until) => {
    while (stack.length && stack.at(-1).end <= until) {
      const top = stack.pop();
      self.set(top.name, (self.get(top.name) ?? 0) + top.own);
    }
  };
  for (const e of spans) {
    close(e.ts);
    const own = clip(e.ts, e.ts + e.dur);
    if (stack.length) stack.at(-1).own -= own;
    stack.push({ name: e.name, end: e.ts + e.dur, own });
  }
  close(Infinity);
  return self;
}

// The CPU samples of one thread inside [from, to], as self and inclusive time per function (µs).
function scriptTime(events, pid, tid, from, to) {
  const profiles = new Map();
  for (const e of events) {
    if (e.pid !== pid || e.tid !== tid) continue;
    if (e.name === 'Profile') profiles.set(e.id, { start: e.args.data.startTime, nodes: new Map(), parent: new Map(), samples: [] });
  }
  for (const e of events) {
    if (e.name !== 'ProfileChunk' || !profiles.has(e.id)) continue;
    const p = profiles.get(e.id);
    const data = e.args.data;
    for (const n of data.cpuProfile?.nodes ?? []) {
      p.nodes.set(n.id, n);
      if (n.parent !== undefined) p.parent.set(n.id, n.parent);
    }
    const ids = data.cpuProfile?.samples ?? [];
    const deltas = data.timeDeltas ?? [];
    ids.forEach((id, i) => p.samples.push([id, deltas[i] ?? 0]));
  }
  const self = new Map();
  const inclusive = new Map();
  const name = (n) => {
    const f = n.callFrame;
    return `${f.functionName || '(anonymous)'} ${(f.url ?? '').split('/').pop()}:${(f.lineNumber ?? 0) + 1}`;
  };
  for (const p of profiles.values()) {
    let t = p.start;
    let previous = null;
    for (const [id, delta] of p.samples) {
      t += delta;
      // A sample stands for the time since the one before it.
      if (previous !== null && t > from && t <= to) {
        const dt = t - Math.max(previous, from);
        const node = p.nodes.get(id);
        if (node && node.callFrame.functionName !== '(idle)') {
          self.set(name(node), (self.get(name(node)) ?? 0) + dt);
          const seen = new Set();
          for (let cur = id; cur !== undefined; cur = p.parent.get(cur)) {
            const k = name(p.nodes.get(cur));
            if (seen.has(k)) continue;
            seen.add(k);
            inclusive.set(k, (inclusive.get(k) ?? 0) + dt);
          }
        }
      }
      previous = t;
    }
  }
  return { self, inclusive };
}

/**
 * The windows between each `startMark` and the first `endMark` after it, taken
 * apart; gives one record per window (times in ms).
 */
export function windowsOf(events, startMark, endMark) {
  const starts = markTimes(events, startMark);
  const ends = markTimes(events, endMark);
  const mark = events.find((e) => e.name === startMark && e.cat?.includes('blink.user_timing'));
  if (!mark) return [];
  const { pid, tid } = mark;
  const toMs = (m) => new Map([...m].map(([k, v]) => [k, v / 1000]));
  return starts.flatMap((from) => {
    const to = ends.find((t) => t > from);
    if (to === undefined) return [];
    const { self, inclusive } = scriptTime(events, pid, tid, from, to);
    return [{ ms: (to - from) / 1000, engine: toMs(engineSelf(events, pid, tid, from, to)), self: toMs(self), inclusive: toMs(inclusive) }];
  });
}

/** Sums the windows' maps key by key and divides by their number: the mean window. */
export function meanWindow(windows) {
  const sum = (key) => {
    const out = new Map();
    for (const w of windows) for (const [k, v] of w[key]) out.set(k, (out.get(k) ?? 0) + v / windows.length);
    return out;
  };
  return { ms: windows.reduce((a, w) => a + w.ms, 0) / windows.length, engine: sum('engine'), self: sum('self'), inclusive: sum('inclusive') };
}

/**
 * A function that names the source module of a function key ("name file:line")
 * from the built page's unminified scripts in `assets` (a map of file name to
 * text), by the module comments the bundler writes before each module.
 */
export function moduleNamer(assets) {
  const starts = new Map();
  for (const [file, text] of assets) {
    const found = [];
    text.split('\n').forEach((line, i) => {
      const m = /^\/\/ (\S+\.[cm]?[jt]sx?)$/.exec(line);
      if (m) found.push([i + 1, m[1].replace(/^\0/, '')]);
    });
    starts.set(file, found);
  }
  return (key) => {
    const m = / (\S+):(\d+)$/.exec(key);
    const found = m && starts.get(m[1]);
    if (!found) return key.startsWith('(') ? key.split(' ')[0] : `(engine) ${key.split(' ')[0]}`;
    const line = Number(m[2]);
    let name = m[1];
    for (const [at, module] of found) if (at <= line) name = module;
    return name.replace(/^node_modules\//, '').replace(/\/(dist|src)\/index\.js$/, '');
  };
}

export function printWindow(label, w, top = 30, moduleOf = null) {
  const rows = (m, n = top) => [...m.entries()].sort((a, b) => b[1] - a[1]).slice(0, n);
  console.log(`${label}: ${w.ms.toFixed(1)} ms from the mark to the paint`);
  console.log('  -- the engine, self ms by event');
  for (const [k, v] of rows(w.engine, 16)) console.log(`${v.toFixed(2).padStart(9)} ${k}`);
  if (moduleOf) {
    const byModule = new Map();
    for (const [k, v] of w.self) byModule.set(moduleOf(k), (byModule.get(moduleOf(k)) ?? 0) + v);
    console.log('  -- script, self ms by module (engine calls by their name)');
    for (const [k, v] of rows(byModule)) console.log(`${v.toFixed(2).padStart(9)} ${k}`);
  }
  console.log('  -- script, self ms by function');
  for (const [k, v] of rows(w.self)) console.log(`${v.toFixed(2).padStart(9)} ${k}`);
  console.log('  -- script, inclusive ms by function');
  for (const [k, v] of rows(w.inclusive, top * 2)) console.log(`${v.toFixed(2).padStart(9)} ${k}`);
}
