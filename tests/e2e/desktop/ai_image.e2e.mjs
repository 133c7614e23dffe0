// The image pipeline bridge from the page, in the real window: the check finds
// the stand-in project, runs stream their lines as events before the answer,
// listings carry titles, a long run leaves the window answering, and only the
// app's own page may start a run.
import { cpSync, existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { deflateSync } from 'node:zlib';
import { setTimeout as sleep } from 'node:timers/promises';

const here = dirname(fileURLToPath(import.meta.url));
const standIn = resolve(here, '../../../tools/ai-image-pipeline');

/** A copy of the stand-in project, so runs write nowhere in the source tree. */
function projectCopy() {
  const dir = mkdtempSync(join(tmpdir(), 'velmora-pipeline-'));
  cpSync(standIn, dir, { recursive: true, filter: (p) => !/\/(jobs|output|__pycache__)(\/|$)/.test(p.slice(standIn.length)) });
  return dir;
}

/** A small RGB PNG written by the test. */
function png(width, height) {
  const crc = (buf) => {
    let c = ~0;
    for (const b of buf) {
      c ^= b;
      for (let k = 0; k < 8; k++) c = (c >>> 1) ^ (0xedb88320 & -(c & 1));
    }
    return ~c >>> 0;
  };
  const chunk = (type, data) => {
    const body = Buffer.concat([Buffer.from(type), data]);
    const out = Buffer.alloc(12 + data.length);
    out.writeUInt32BE(data.length, 0);
    body.copy(out, 4);
    out.writeUInt32BE(crc(body), 8 + data.length);
    return out;
  };
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(width, 0);
  ihdr.writeUInt32BE(height, 4);
  ihdr[8] = 8;
  ihdr[9] = 2;
  const raw = Buffer.alloc((width * 3 + 1) * height, 0x80);
  for (let y = 0; y < height; y++) raw[y * (width * 3 + 1)] = 0;
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', ihdr),
    chunk('IDAT', deflateSync(raw)),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}

function pngSize(path) {
  const b = readFileSync(path);
  if (b.subarray(1, 4).toString() !== 'PNG') return null;
  return { width: b.readUInt32BE(16), height: b.readUInt32BE(20) };
}

/**
 * Subscribes to ai-image-log through the framework's event service, starts one
 * run and reports its answer with the events seen by then and shortly after.
 */
async function runWithLog(app, args) {
  return app.executeAsync(async (args, done) => {
    const ipc = window.__velmoraBridge;
    const events = [];
    const handler = ipc.transformCallback((e) => events.push({ payload: e.payload, at: performance.now() }));
    const eventId = await ipc.invoke('plugin:event|listen', { event: 'ai-image-log', target: { kind: 'Any' }, handler });
    const started = performance.now();
    let answer;
    try {
      const value = await ipc.invoke('ai_image_run', args);
      answer = { ok: true, value, keys: Object.keys(value) };
    } catch (failure) {
      answer = { ok: false, failure };
    }
    const answeredAt = performance.now();
    const atAnswer = events.length;
    await new Promise((r) => setTimeout(r, 700));
    await ipc.invoke('plugin:event|unlisten', { event: 'ai-image-log', eventId });
    done({
      answer,
      atAnswer,
      events: events.map((e) => ({ ...e.payload, keys: Object.keys(e.payload), at: e.at - started })),
      answeredAfter: answeredAt - started,
    });
  }, args);
}

/** Like hostInvoke, with the answer's keys in the order the page parsed them (WebDriver reorders objects). */
async function invokeWithKeys(app, cmd, args) {
  return app.executeAsync(
    (cmd, args, done) => {
      window.__velmoraBridge.invoke(cmd, args).then(
        (value) => done({ ok: true, value, keys: Object.keys(value) }),
        (failure) => done({ ok: false, failure }),
      );
    },
    cmd,
    args,
  );
}

/**
 * The assistant page checks the pipeline each time it is shown, with a host
 * command answered on the main thread: the timing below starts once that
 * check has been answered.
 */
async function workbenchChecked(app) {
  await app.waitUntil(
    () =>
      app.execute(() => {
        if (!document.querySelector('[data-testid="app-root"]')) return false;
        const readiness = document.querySelector('[data-testid="workbench-readiness"]');
        return !readiness || readiness.textContent !== '未体检';
      }),
    { timeout: 30000, interval: 100, timeoutMsg: 'the workbench check did not end' },
  );
}

export const tests = [
  {
    name: 'the check finds the stand-in project; status and upscale run with their lines as events before the answer',
    async run({ openApp, assert, assertEqual, hostInvoke }) {
      const root = projectCopy();
      const app = await openApp();
      try {
        const detect = await invokeWithKeys(app, 'ai_image_detect', { root, python: null });
        assert(detect.ok, `detect answered: ${JSON.stringify(detect)}`);
        assertEqual(detect.keys, ['python', 'python_version', 'root', 'pipeline', 'comfy', 'ollama', 'ready', 'hint', 'python_slow'], 'record keys in order');
        assertEqual(detect.value.root, root, 'root');
        assertEqual(detect.value.pipeline, true, 'pipeline.py found');
        assert(['python', 'python3'].includes(detect.value.python), `a Python answered: ${detect.value.python}`);
        assert(/^Python 3\./.test(detect.value.python_version), `version ${detect.value.python_version}`);
        assertEqual(detect.value.ready, true, 'ready');
        if (!process.env.VELMORA_AI_IMAGE_ROOT) {
          const builtin = await hostInvoke(app, 'ai_image_detect', {});
          // Found, and reported by the folder its runs work in: its own folder is not written to.
          assertEqual(builtin.value.root, join(process.env.XDG_DATA_HOME, 'com.korvelle', 'ai-image-pipeline'), 'without a root the built-in stand-in is found');
          assertEqual(builtin.value.pipeline, true, 'the built-in stand-in has its pipeline');
        }

        const status = await runWithLog(app, { root, args: ['status'], python: detect.value.python });
        assert(status.answer.ok, `status answered: ${JSON.stringify(status.answer)}`);
        const result = status.answer.value;
        assertEqual(status.answer.keys, ['ok', 'code', 'stdout', 'stderr', 'timed_out'], 'RunResult keys in order');
        assertEqual([result.ok, result.code, result.timed_out], [true, 0, false], 'status succeeded');
        assert(result.stdout.includes('工程目录：' + root), `status names the folder: ${result.stdout}`);
        const outLines = status.events.filter((e) => e.stream === 'out').map((e) => e.line);
        assertEqual(outLines, result.stdout.split('\n'), 'one event per line, the same lines as the answer');
        assertEqual(status.atAnswer, status.events.length, 'every event arrived before the answer');
        assertEqual(status.events[0].keys, ['stream', 'line'], 'LogLine keys in order');

        const source = join(root, 'in.png');
        writeFileSync(source, png(7, 5));
        const target = join(root, 'output', 'big', 'up.png');
        const up = await runWithLog(app, { root, args: ['upscale', source, target] });
        assert(up.answer.ok && up.answer.value.ok, `upscale answered: ${JSON.stringify(up.answer)}`);
        assertEqual(pngSize(target), { width: 14, height: 10 }, 'enlarged PNG at the target');
        const lines = up.events.map((e) => e.line);
        assert(lines.some((l) => l.startsWith('$ python scripts/upscale.py ')), `a step line: ${lines}`);
        assert(lines.includes('产物：`' + target + '`'), `an artefact line: ${lines}`);
        assertEqual(up.atAnswer, up.events.length, 'upscale: events before the answer');

        const outputs = await hostInvoke(app, 'ai_image_list_outputs', { root });
        assert(outputs.ok && outputs.value.some((e) => e.rel === 'output/big/up.png'), `listed: ${JSON.stringify(outputs)}`);
      } finally {
        await app.deleteSession();
        rmSync(root, { recursive: true, force: true });
      }
    },
  },
  {
    name: 'jobs made by a run are listed with their titles; refused runs answer their texts',
    async run({ openApp, assert, assertEqual, hostInvoke }) {
      const root = projectCopy();
      const app = await openApp();
      try {
        const made = await runWithLog(app, { root, args: ['auto', '手工羊奶皂，温和不紧绷', '--type', 'detail', '--brand', '山里'] });
        assert(made.answer.ok && made.answer.value.ok, `auto answered: ${JSON.stringify(made.answer)}`);
        const examples = await hostInvoke(app, 'ai_image_run', { root, args: ['examples'] });
        assert(examples.ok && examples.value.ok, `examples: ${JSON.stringify(examples)}`);
        const jobs = await hostInvoke(app, 'ai_image_list_jobs', { root });
        assert(jobs.ok, `jobs listed: ${JSON.stringify(jobs)}`);
        const titles = jobs.value.map((e) => e.title).sort();
        assertEqual(titles, ['博物馆研学一日', '山里 · 手工羊奶皂', '手工羊奶皂'].sort(), 'titles');
        assert(jobs.value.every((e) => e.rel.startsWith('jobs/') && e.path === join(root, e.rel)), 'paths and rels');
        const png = made.events.map((e) => e.line).find((l) => l.startsWith('产物：`' + join(root, 'output') + '/'));
        assert(png && existsSync(png.slice(4, -1)), `the artefact exists: ${png}`);

        assertEqual(await hostInvoke(app, 'ai_image_run', { root, args: [] }), { ok: false, failure: '没有指定子命令' }, 'no subcommand');
        assertEqual(await hostInvoke(app, 'ai_image_run', { root, args: ['bash'] }), { ok: false, failure: '不允许的子命令：bash' }, 'not allowed');
        assertEqual(await hostInvoke(app, 'ai_image_run', { root: '/nonexistent', args: ['up'] }), { ok: false, failure: '/nonexistent 里没有 pipeline.py' }, 'no pipeline');
        assertEqual(
          await hostInvoke(app, 'ai_image_list_jobs', {}),
          { ok: false, failure: 'invalid args `root` for command `ai_image_list_jobs`: command ai_image_list_jobs missing required key root' },
          'argument error',
        );
      } finally {
        await app.deleteSession();
        rmSync(root, { recursive: true, force: true });
      }
    },
  },
  {
    name: 'while a 3 s run goes, other commands answer at once; its first line arrives long before its answer',
    async run({ openApp, assert }) {
      const root = mkdtempSync(join(tmpdir(), 'velmora-slow-'));
      writeFileSync(join(root, 'pipeline.py'), 'import time\nprint("start", flush=True)\ntime.sleep(3)\nprint("end")\n');
      const app = await openApp();
      try {
        await workbenchChecked(app);
        const r = await app.executeAsync(async (root, done) => {
          const ipc = window.__velmoraBridge;
          const events = [];
          const handler = ipc.transformCallback((e) => events.push({ line: e.payload.line, at: performance.now() }));
          await ipc.invoke('plugin:event|listen', { event: 'ai-image-log', target: { kind: 'Any' }, handler });
          const t0 = performance.now();
          const run = ipc.invoke('ai_image_run', { root, args: ['status'] }).then(() => performance.now() - t0);
          await new Promise((r) => setTimeout(r, 500));
          const s = performance.now();
          await ipc.invoke('ai_image_list_jobs', { root });
          await ipc.invoke('home_dir_cmd', {});
          const others = performance.now() - s;
          const answeredAfter = await run;
          done({ others, answeredAfter, events: events.map((e) => ({ line: e.line, at: e.at - t0 })) });
        }, root);
        assert(r.others < 1000, `other commands took ${r.others} ms during the run`);
        assert(r.answeredAfter >= 3000, `the run took its 3 s (${r.answeredAfter} ms)`);
        const start = r.events.find((e) => e.line === 'start');
        assert(start && start.at < r.answeredAfter - 2000, `the first line came live: ${JSON.stringify(r.events)}`);
      } finally {
        await app.deleteSession();
        rmSync(root, { recursive: true, force: true });
      }
    },
  },
  {
    name: 'a sandboxed frame cannot start a run',
    async run({ openApp, assert, hostInvoke }) {
      const root = mkdtempSync(join(tmpdir(), 'velmora-framed-'));
      const marker = join(root, 'ran');
      writeFileSync(join(root, 'pipeline.py'), `open(${JSON.stringify(marker)}, "w").write("ran")\n`);
      const app = await openApp();
      try {
        await app.execute(() => {
          const f = document.createElement('iframe');
          f.id = 'sandboxed';
          f.setAttribute('sandbox', 'allow-scripts');
          f.srcdoc = '<p>frame</p>';
          document.body.appendChild(f);
        });
        const frame = await app.$('#sandboxed');
        await frame.waitForExist({ timeout: 5000 });
        await app.switchFrame(frame);
        // Started from inside the frame; the outcome is read back once it has settled.
        await app.execute((root) => {
          window.__framed = null;
          setTimeout(() => {
            try {
              // A simple request (no preflight): it reaches the host, whose
              // answer the frame may not read.
              fetch('ipc://localhost/ai_image_run', {
                method: 'POST',
                mode: 'no-cors',
                body: JSON.stringify({ root, args: ['status'] }),
                headers: { 'Content-Type': 'text/plain' },
              }).then(
                (r) => (window.__framed = { type: r.type }),
                (e) => (window.__framed = { error: String(e) }),
              );
            } catch (e) {
              window.__framed = { thrown: String(e) };
            }
          }, 0);
        }, root);
        let framed = null;
        for (let i = 0; i < 50 && !framed; i++) {
          await sleep(100);
          framed = await app.execute(() => window.__framed);
        }
        await app.switchFrame(null);
        await sleep(1500);
        assert(!existsSync(marker), 'no pipeline ran for the frame');
        assert(framed && framed.type === 'opaque', `the frame's call went out and was answered: ${JSON.stringify(framed)}`);
        // The same run from the page itself does write the marker.
        const own = await hostInvoke(app, 'ai_image_run', { root, args: ['status'] });
        assert(own.ok && own.value.ok && existsSync(marker), `the page's own run: ${JSON.stringify(own)}`);
      } finally {
        await app.deleteSession();
        rmSync(root, { recursive: true, force: true });
      }
    },
  },
];
