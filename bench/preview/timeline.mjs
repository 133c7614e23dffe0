// A timeline of one 1 MB paste in the real window, from the engine's own
// inspector: the longest gaps between drawn frames and what filled each one
// (script by the function the engine entered, style, layout, paint, the
// garbage collector), to find what a paste benchmark's gap is made of.
//
//   SHAPE=table [PREVIEW=0] [GAPS=6] [SEQUENCE=1] [PROFILE=1] BUILD=build-test \
//     bash bench/lib/desktop-session.sh bench/preview/timeline.mjs
//
// SHAPE is one of paste.mjs's shapes; PREVIEW=0 pastes with the preview
// closed; GAPS sets how many of the longest gaps are shown; SEQUENCE=1 lists
// the tasks inside the three longest in order; PROFILE=1 samples the script
// as well (with the engine's debugger on, which slows script down); VERBOSE=1
// shows the preview's state while it fills; BEFORE=1 goes first through
// what the benchmark does before a paste with the preview (the same paste
// with the preview closed, the preview opened on it, the editor emptied,
// 1.5 s). Each gap also names the web process's memory around it and the
// threads of the web and the program's processes that ran most meanwhile
// (the engine releases memory on its own schedule once the process has
// grown large, and the compositor can hold up a frame while the page's
// thread is idle; the page draws nothing meanwhile either way).
// The program runs without WebDriver (its inspector server and the
// driver's do not go together): the page is driven through the inspector,
// so the editor's own text is not read and the paste counts as settled once
// the conversion's answer has come and the preview has it all (with the
// preview closed, the editor counts as showing the paste after eight
// seconds). The figures are not the benchmark's: the inspector's
// recording costs time of its own. A build made with `npx vite build
// --sourcemap` names the functions by their source lines. (The inspector is
// spoken to with `ws`, which the test tools bring.)
import { spawn } from 'node:child_process';
import { existsSync, mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { loadavg } from 'node:os';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import WebSocket from 'ws';
import { freePort } from '../../tests/e2e/desktop/harness.mjs';
import { content, pageSide, shapes } from './pasteSteps.mjs';

const shape = process.env.SHAPE ?? 'paragraphs';
const withPreview = process.env.PREVIEW !== '0';
const gapsShown = Number(process.env.GAPS ?? 6);
// PROFILE=1 samples the script too and names the functions that took most of it.
const profile = process.env.PROFILE === '1';
if (!(shape in shapes)) throw new Error(`no shape "${shape}"; one of: ${Object.keys(shapes).join(', ')}`);

mkdirSync(process.env.BENCH_WORK, { recursive: true });
// Started on a file, so that the writing editor shows; an empty one, so that
// the paste (at the start) ends the text, as the benchmark's does.
const start = join(process.env.BENCH_WORK, 'start.md');
writeFileSync(start, '\n');
const port = await freePort();
const program = spawn(process.env.VELMORA_BINARY, [start], {
  env: { ...process.env, VELMORA_DEVTOOLS: '1', WEBKIT_INSPECTOR_HTTP_SERVER: `127.0.0.1:${port}` },
  stdio: ['ignore', 'ignore', 'inherit'],
});

const records = [];
const samples = [];
const memory = [];
const threads = [];
let nodeAtSync = 0;
const collections = [];
try {
  const inspector = await connect(port);
  const { call, evaluate } = inspector;
  for (let end = Date.now() + 60_000; !(await evaluate(`Boolean(document.querySelector(${JSON.stringify(content)}))`)); ) {
    if (Date.now() > end) throw new Error('the editor did not show');
    await sleep(200);
  }
  const mode = (label) => evaluate(`[...document.querySelectorAll('button')].find((b) => b.textContent?.trim() === ${JSON.stringify(label)})?.click()`);
  const settled = async () => {
    for (let end = Date.now() + 20 * 60_000; (await evaluate('window.__benchGap ?? null')) === null; await sleep(250)) {
      if (Date.now() > end) throw new Error('the paste did not settle');
    }
  };
  if (process.env.BEFORE === '1') {
    // As in the benchmark: the same paste first with the preview closed, then
    // the preview opened on it, and the editor emptied by its own keys.
    await mode('编辑');
    await sleep(1000);
    await evaluate(`(${pageSide})(${JSON.stringify(shapes[shape])}, false, ${JSON.stringify(content)}, false)`);
    await settled();
    await mode('分屏');
    await sleep(1000);
    // The editor library's own view of the editor, found from its element (no
    // WebDriver session gives the page's handle), takes the whole text away.
    await evaluate(`(() => { const view = document.querySelector('.cm-content').cmTile.root.view; view.dispatch({ changes: { from: 0, to: view.state.doc.length } }); })()`);
    for (let end = Date.now() + 120_000; (await evaluate(`document.querySelector('.cm-content').cmTile.root.view.state.doc.length`)) > 0; await sleep(200)) {
      if (Date.now() > end) throw new Error('the editor was not emptied');
    }
    await sleep(1500);
  }
  await mode(withPreview ? '分屏' : '编辑');
  await sleep(process.env.BEFORE === '1' ? 0 : 2000);
  inspector.onEvent = ({ method, params }) => {
    if (method === 'Timeline.eventRecorded') records.push(params.record);
    else if (method === 'Heap.garbageCollected') collections.push(params.collection);
    else if (method === 'ScriptProfiler.trackingComplete') samples.push(...(params.samples?.stackTraces ?? []));
  };
  // The inspector's clock runs only once a debugger is attached.
  for (const method of ['Inspector.enable', 'Console.enable', 'Runtime.enable', 'Page.enable', 'Debugger.enable']) await call(method);
  await call('Debugger.setBreakpointsActive', { active: false });
  for (const method of ['Inspector.initialized', 'Heap.enable']) await call(method);
  // The debugger slows script down; the samples' clock needs it, the timeline's not.
  if (!profile) await call('Debugger.disable');
  await call('Timeline.setInstruments', { instruments: ['Timeline'] });
  if (profile) await call('ScriptProfiler.startTracking', { includeSamples: true });
  await call('Timeline.start', { maxCallStackDepth: 4 });
  if (process.env.VERBOSE === '1') await evaluate(`window.addEventListener('error', (e) => (window.__errors ??= []).push(e.message))`);
  const pageNow = await evaluate(`console.timeStamp('velmora-sync'); performance.now()`);
  nodeAtSync = performance.now();
  watchMemory(program.pid);
  await evaluate(`(${pageSide})(${JSON.stringify(shapes[shape])}, ${withPreview}, ${JSON.stringify(content)}, true)`);
  let result = null;
  for (let end = Date.now() + 20 * 60_000; result === null; await sleep(250)) {
    if (Date.now() > end) throw new Error('the paste did not settle');
    result = await evaluate('window.__benchGap ?? null');
    if (process.env.VERBOSE === '1' && Date.now() % 10_000 < 250) {
      const state = `(() => { const f = document.querySelector('[data-testid="preview-frame"]'); const b = f?.contentDocument?.body; return JSON.stringify({ errors: window.__errors, editor: document.querySelector('.cm-content')?.textContent.length, filling: f?.hasAttribute('data-filling'), children: b?.childElementCount, end: b?.lastElementChild?.outerHTML.slice(-200) }); })()`;
      console.log(await evaluate(state));
    }
  }
  await call('Timeline.stop');
  // What stays once the collector has run: the fill's garbage against what the page keeps.
  const beforeGc = memory.at(-1)?.[1];
  await call('Heap.gc');
  await sleep(4000);
  const afterFill = `web process after the fill ${beforeGc?.toFixed(0)} MB, after a full collection and 4 s ${memory.at(-1)?.[1].toFixed(0)} MB`;
  if (profile) await call('ScriptProfiler.stopTracking');
  await sleep(profile ? 5000 : 1000);
  const sync = flatten(records).find((r) => r.type === 'TimeStamp' && r.data?.message === 'velmora-sync');
  if (!sync) throw new Error('no sync mark in the timeline');
  // Page milliseconds to inspector seconds.
  const toTimeline = (t) => (t - pageNow) / 1000 + sync.startTime;
  await report(result, toTimeline, pageNow);
  console.log(`  ${afterFill}`);
  console.log(`load average ${loadavg().map((l) => l.toFixed(1)).join(' ')}`);
  inspector.close();
} finally {
  program.kill();
}

// The web process's resident memory, every quarter second (node's clock).
function watchMemory(pid) {
  const webProcess = () => {
    const kids = (p) => readdirSync(`/proc/${p}/task`).flatMap((t) => readFileSync(`/proc/${p}/task/${t}/children`, 'utf8').split(' ').filter(Boolean));
    const all = [];
    for (let queue = [String(pid)]; queue.length > 0; ) {
      const p = queue.shift();
      try {
        for (const k of kids(p)) {
          all.push(k);
          queue.push(k);
        }
      } catch {
        /* gone */
      }
    }
    return all.find((p) => {
      try {
        return readFileSync(`/proc/${p}/comm`, 'utf8').startsWith('WebKitWebProces');
      } catch {
        return false;
      }
    });
  };
  const web = webProcess();
  if (!web) return;
  let ticks = 0;
  const timer = setInterval(() => {
    try {
      if (ticks++ % 5 === 0) {
        const kb = Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${web}/status`, 'utf8'))?.[1] ?? 0);
        memory.push([performance.now() - nodeAtSync, kb / 1024]);
      }
      threads.push([performance.now() - nodeAtSync, threadTimes([web, String(pid)])]);
    } catch {
      clearInterval(timer);
    }
  }, 50);
  timer.unref();
}

// Each thread's CPU time so far (clock ticks), by process and thread name.
function threadTimes(pids) {
  const times = new Map();
  for (const [i, p] of pids.entries()) {
    for (const t of readdirSync(`/proc/${p}/task`)) {
      try {
        const stat = readFileSync(`/proc/${p}/task/${t}/stat`, 'utf8');
        const name = stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')'));
        const f = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
        const key = `${i === 0 ? 'web' : 'ui'}:${name}#${t}`;
        times.set(key, Number(f[11]) + Number(f[12]));
      } catch {
        /* gone */
      }
    }
  }
  return times;
}

// The threads that ran most between two page times, in milliseconds of CPU.
function busiestThreads(from, to) {
  const at = (t) => threads.reduce((best, s) => (Math.abs(s[0] - t) < Math.abs(best[0] - t) ? s : best), threads[0]);
  const [, a] = at(from);
  const [, b] = at(to);
  const used = [...b].map(([k, v]) => [k.replace(/#\d+$/, ''), ((v - (a.get(k) ?? v)) * 1000) / 100]).filter(([, ms]) => ms > 0);
  const merged = new Map();
  for (const [k, ms] of used) merged.set(k, (merged.get(k) ?? 0) + ms);
  return [...merged].sort((x, y) => y[1] - x[1]).slice(0, 5).map(([k, ms]) => `${k} ${ms.toFixed(0)}`).join(', ');
}

function connect(port) {
  return new Promise((resolve, reject) => {
    (async () => {
      let path = null;
      for (let end = Date.now() + 30_000; path === null; await sleep(200)) {
        if (Date.now() > end) throw new Error('the inspector server did not list the page');
        const page = await fetch(`http://127.0.0.1:${port}/`).then((r) => r.text(), () => '');
        path = /(\/socket\/\d+\/\d+\/WebPage)/.exec(page)?.[1] ?? null;
      }
      const ws = new WebSocket(`ws://127.0.0.1:${port}${path}`);
      const waiting = new Map();
      let nextId = 1;
      let target = null;
      const inspector = { onEvent: null, close: () => ws.close() };
      inspector.call = (method, params = {}) =>
        new Promise((done, fail) => {
          const id = nextId++;
          waiting.set(id, { done, fail });
          ws.send(JSON.stringify({ id: nextId++, method: 'Target.sendMessageToTarget', params: { targetId: target, message: JSON.stringify({ id, method, params }) } }));
        });
      inspector.evaluate = async (expression) => {
        const { result, wasThrown } = await inspector.call('Runtime.evaluate', { expression, returnByValue: true });
        if (wasThrown) throw new Error(`the page threw: ${result.description}`);
        return result.value;
      };
      ws.on('message', (data) => {
        const message = JSON.parse(data.toString());
        if (message.method === 'Target.targetCreated' && message.params.targetInfo.type === 'page') {
          target = message.params.targetInfo.targetId;
          resolve(inspector);
        } else if (message.method === 'Target.dispatchMessageFromTarget') {
          const inner = JSON.parse(message.params.message);
          const entry = waiting.get(inner.id);
          if (entry) {
            waiting.delete(inner.id);
            if (inner.error) entry.fail(new Error(`${inner.error.message}`));
            else entry.done(inner.result);
          } else if (inner.method) inspector.onEvent?.(inner);
        }
      });
      ws.on('error', reject);
    })().catch(reject);
  });
}

function flatten(list, out = []) {
  for (const record of list) {
    out.push(record);
    if (record.children) flatten(record.children, out);
  }
  return out;
}

// The source line of a position in the built script, where the build left a map.
function sourceNamer() {
  const maps = new Map();
  let traceMapping = null;
  const dist = 'dist/assets';
  return async (url, line, column) => {
    const file = url.split('/').pop();
    if (!existsSync(join(dist, `${file}.map`))) return `${file}:${line}:${column}`;
    traceMapping ??= await import('@jridgewell/trace-mapping').catch(() => false);
    if (!traceMapping) return `${file}:${line}:${column}`;
    if (!maps.has(file)) maps.set(file, new traceMapping.TraceMap(readFileSync(join(dist, `${file}.map`), 'utf8')));
    const at = traceMapping.originalPositionFor(maps.get(file), { line, column: column - 1 });
    return at.source ? `${at.source.replace(/^.*\/web\//, 'web/')}:${at.line} ${at.name ?? ''}`.trim() : `${file}:${line}:${column}`;
  };
}

// Time of each kind inside [from, to): a record's own time (less its
// children's) under its kind; script by the function the engine entered.
function within(from, to) {
  const kinds = new Map();
  const add = (kind, seconds) => kinds.set(kind, (kinds.get(kind) ?? 0) + seconds);
  const overlap = (r) => Math.max(0, Math.min(to, r.endTime ?? r.startTime) - Math.max(from, r.startTime));
  const visit = (record, scriptName) => {
    const children = record.children ?? [];
    let own = overlap(record);
    for (const child of children) own -= overlap(child);
    const name = record.type === 'FunctionCall' ? `script ${record.data.scriptName}|${record.data.scriptLine}|${record.data.scriptColumn}` : scriptName;
    const kind =
      record.type === 'RecalculateStyles' ? 'style' : record.type === 'Layout' ? 'layout' : record.type === 'Paint' ? 'paint' : record.type === 'Composite' ? 'composite'
      : name ?? (record.type === 'RenderingFrame' ? `engine: ${record.data?.name ?? 'task'}` : `engine: ${record.type}`);
    if (own > 0) add(kind, own);
    for (const child of children) visit(child, name);
  };
  for (const record of records) if (overlap(record) > 0) visit(record, null);
  let gc = 0;
  for (const c of collections) gc += Math.max(0, Math.min(to, c.endTime) - Math.max(from, c.startTime));
  let covered = 0;
  for (const record of records) covered += overlap(record);
  return { kinds, gc, idle: Math.max(0, to - from - covered) };
}

async function report({ longest, times }, toTimeline, pageNow) {
  const name = sourceNamer();
  const label = async (kind) => {
    if (!kind.startsWith('script ')) return kind;
    const [url, line, column] = kind.slice(7).split('|');
    return `script ${await name(url, Number(line), Number(column))}`;
  };
  const gaps = times.slice(1).map((t, i) => ({ from: times[i], to: t })).sort((a, b) => b.to - b.from - (a.to - a.from));
  console.log(`${shape}, preview ${withPreview ? 'open' : 'closed'}: longest gap ${longest.toFixed(0)} ms, ${times.length} frames in ${((times.at(-1) - times[0]) / 1000).toFixed(1)} s`);
  for (const gap of gaps.slice(0, gapsShown)) {
    const { kinds, gc, idle } = within(toTimeline(gap.from), toTimeline(gap.to));
    const parts = [...kinds].sort((a, b) => b[1] - a[1]).filter(([, s]) => s >= 0.002).slice(0, 8);
    const named = await Promise.all(parts.map(async ([kind, s]) => `${await label(kind)} ${(s * 1000).toFixed(0)}`));
    // Page time since the sync mark is node time since it, to a few milliseconds.
    const rss = memory.filter(([t]) => Math.abs(t - (gap.from - pageNow)) < 1000).map(([, mb]) => mb.toFixed(0));
    console.log(`  gap ${(gap.to - gap.from).toFixed(0)} ms at +${((gap.from - times[0]) / 1000).toFixed(2)} s: ${named.join('; ')}; collector ${(gc * 1000).toFixed(0)}; outside any task ${(idle * 1000).toFixed(0)}; web process ${rss.join(' → ')} MB`);
    if (threads.length > 0) console.log(`    threads (CPU ms): ${busiestThreads(gap.from - pageNow, gap.to - pageNow)}`);
    if (profile) {
      // The samples inside the gap, by the two innermost frames of script.
      const from = toTimeline(gap.from);
      const to = toTimeline(gap.to);
      const counts = new Map();
      for (const { timestamp, stackFrames } of samples) {
        if (timestamp < from || timestamp >= to) continue;
        const frames = stackFrames.filter((f) => f.url).slice(0, 2);
        const key = (await Promise.all(frames.map(async (f) => `${f.name || '(anonymous)'} ${await name(f.url, f.line, f.column)}`))).join(' < ') || '(engine)';
        counts.set(key, (counts.get(key) ?? 0) + 1);
      }
      console.log(`    samples: ${[...counts].sort((a, b) => b[1] - a[1]).slice(0, 6).map(([k, n]) => `${k} ${n}`).join('; ')}`);
    }
  }
  // SEQUENCE=1: the tasks inside the longest gaps, in order (start after the gap's start, length, in ms).
  if (process.env.SEQUENCE === '1') {
    for (const gap of gaps.slice(0, 3)) {
      const from = toTimeline(gap.from);
      const to = toTimeline(gap.to);
      const inGap = records.filter((r) => (r.endTime ?? r.startTime) > from && r.startTime < to).sort((a, b) => a.startTime - b.startTime);
      const line = inGap.map((r) => {
        const inner = flatten(r.children ?? []).filter((c) => ['Layout', 'RecalculateStyles', 'Paint', 'FunctionCall', 'TimerFire', 'EventDispatch', 'FireAnimationFrame'].includes(c.type));
        const kinds = [...new Set(inner.map((c) => c.type))].join('+');
        return `${((r.startTime - from) * 1000).toFixed(0)}:${(((r.endTime ?? r.startTime) - r.startTime) * 1000).toFixed(0)} ${r.data?.name ?? r.type}${kinds ? ` (${kinds})` : ''}`;
      });
      const gcs = collections.filter((c) => c.endTime > from && c.startTime < to).map((c) => `${c.type} gc ${((c.startTime - from) * 1000).toFixed(0)}:${((c.endTime - c.startTime) * 1000).toFixed(0)}`);
      console.log(`  gap ${(gap.to - gap.from).toFixed(0)} ms: ${[...line, ...gcs].join(' | ')}`);
    }
  }
  const all = within(toTimeline(times[0]), toTimeline(times.at(-1)));
  const total = [...all.kinds].sort((a, b) => b[1] - a[1]).slice(0, 10);
  console.log(`  whole paste (ms): ${(await Promise.all(total.map(async ([k, s]) => `${await label(k)} ${(s * 1000).toFixed(0)}`))).join('; ')}`);
  const longGc = collections.map((c) => (c.endTime - c.startTime) * 1000).sort((a, b) => b - a);
  console.log(`  collections: ${collections.length} (${collections.filter((c) => c.type === 'full').length} full), longest ${longGc.slice(0, 5).map((m) => m.toFixed(0)).join(', ')} ms, ${longGc.reduce((a, b) => a + b, 0).toFixed(0)} ms in all`);
  if (profile) {
    // Each sample's innermost frame, and each function anywhere on its stack.
    const self = new Map();
    const inside = new Map();
    for (const { stackFrames } of samples) {
      const key = (f) => `${f.name || '(anonymous)'}|${f.url}|${f.line}|${f.column}`;
      if (stackFrames[0]) self.set(key(stackFrames[0]), (self.get(key(stackFrames[0])) ?? 0) + 1);
      for (const k of new Set(stackFrames.map(key))) inside.set(k, (inside.get(k) ?? 0) + 1);
    }
    const named = async ([k, n]) => {
      const [fn, url, line, column] = k.split('|');
      const where = url ? await name(url, Number(line), Number(column)) : '(engine)';
      return `${fn} ${where} ${n}`;
    };
    const top = (m) => Promise.all([...m].sort((a, b) => b[1] - a[1]).slice(0, 15).map(named));
    console.log(`  samples: ${samples.length}; by their innermost function: ${(await top(self)).join('; ')}`);
    console.log(`  by any function on the stack: ${(await top(inside)).join('; ')}`);
  }
  if (memory.length > 0) console.log(`  web process memory: up to ${Math.max(...memory.map(([, mb]) => mb)).toFixed(0)} MB`);
}

// Lists the built scripts when no map names them (a hint for the reader).
if (!existsSync('dist/assets') || !readdirSync('dist/assets').some((f) => f.endsWith('.map'))) console.log('(no source maps in dist/: functions are named by their built positions)');
