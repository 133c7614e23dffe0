// Pipeline runs that misbehave, in the real window with stand-in pipelines: a
// run flooding its output answers at its limit with the newest lines and the
// window keeps drawing; one endless line is cut; a run still going when the
// program quits ends with it, with what it started; a NUL in an argument is
// refused; a huge job file is titled from its start.
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, truncateSync, utimesSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { programPid } from './harness.mjs';

function project(script) {
  const root = mkdtempSync(join(tmpdir(), 'velmora-bounded-'));
  writeFileSync(join(root, 'pipeline.py'), script);
  return root;
}

/** The program's peak resident memory in MB. */
function peakMb(pid) {
  const m = /VmHWM:\s+(\d+) kB/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'));
  return m ? Number(m[1]) / 1024 : NaN;
}

const alive = (pid) => {
  try {
    process.kill(pid, 0);
    return !/State:\s+Z/.test(readFileSync(`/proc/${pid}/status`, 'utf8'));
  } catch {
    return false;
  }
};

/**
 * One run from the page with a live-log listener, while the page counts the
 * longest gap between two drawn frames. Resolves with the answer, the events
 * and the timings.
 */
async function watchedRun(app, args) {
  return app.executeAsync(async (args, done) => {
    const ipc = window.__velmoraBridge;
    const t0 = performance.now();
    let events = 0;
    let counted = 0;
    let longest = 0;
    let bytes = 0;
    let firstAt = null;
    const handler = ipc.transformCallback((e) => {
      firstAt ??= performance.now() - t0;
      events++;
      bytes += e.payload.line.length;
      if (e.payload.line.includes('行输出没有显示')) counted++;
    });
    const eventId = await ipc.invoke('plugin:event|listen', { event: 'ai-image-log', target: { kind: 'Any' }, handler });
    let drawing = true;
    let last = performance.now();
    const frame = (t) => {
      longest = Math.max(longest, t - last);
      last = t;
      if (drawing) requestAnimationFrame(frame);
    };
    requestAnimationFrame(frame);
    let answer;
    try {
      const value = await ipc.invoke('ai_image_run', args);
      answer = {
        ok: true,
        timedOut: value.timed_out,
        outLines: value.stdout === '' ? 0 : value.stdout.split('\n').length,
        longestOut: Math.max(0, ...value.stdout.split('\n').map((l) => l.length)),
        outTail: value.stdout.slice(-200),
      };
    } catch (failure) {
      answer = { ok: false, failure: String(failure) };
    }
    const answeredAfter = performance.now() - t0;
    drawing = false;
    await ipc.invoke('plugin:event|unlisten', { event: 'ai-image-log', eventId });
    done({ answer, answeredAfter, firstAt, events, counted, bytes, longestGap: longest });
  }, args);
}

export const tests = [
  {
    name: 'a run flooding its output answers soon after its limit with its newest 600 lines, and the window keeps drawing',
    async run({ openApp, assert }) {
      const root = project(
        'import sys\nout = sys.stdout.buffer\nline = b"x" * 99 + b"\\n"\nwhile True:\n    out.write(line * 100)\n',
      );
      const app = await openApp();
      try {
        const r = await watchedRun(app, { root, args: ['status'], timeoutSecs: 5 });
        if (process.env.VELMORA_E2E_VERBOSE) console.log(JSON.stringify(r));
        assert(r.answer.ok && r.answer.timedOut, `the run timed out: ${JSON.stringify(r.answer)}`);
        // Timed from the first line, which comes within a poll of the child's
        // start: the limit, the end of the child and its last lines, with room
        // for a loaded machine (unbounded, the answer came minutes late).
        const late = r.answeredAfter - r.firstAt - 5000;
        assert(late < 6000, `answered ${late} ms after the limit`);
        assert(r.answer.outLines === 600, `the result keeps 600 lines: ${r.answer.outLines}`);
        assert(r.counted > 0, 'the live log says how many lines it did not show');
        // Each poll hands over at most a backlog per stream (2,000 lines).
        const polls = Math.ceil(r.answeredAfter / 200) + 3;
        assert(r.events <= polls * 2001, `${r.events} events in ${r.answeredAfter} ms`);
        assert(r.longestGap < 15000, `the window did not draw for ${r.longestGap} ms`);
        const peak = peakMb(programPid(app));
        assert(peak < 800, `the program grew to ${peak} MB`);
      } finally {
        await app.deleteSession();
        rmSync(root, { recursive: true, force: true });
      }
    },
  },
  {
    name: 'an output line that never ends (a progress bar redrawn with CR) is cut at 64 KiB',
    async run({ openApp, assert }) {
      const root = project(
        'import sys, time\nout = sys.stdout.buffer\nend = time.time() + 3\ni = 0\n' +
          'while time.time() < end:\n    out.write(b"%05d%%\\r" % (i % 100000) * 1000)\n    i += 1\n' +
          'out.flush()\n',
      );
      const app = await openApp();
      try {
        const r = await watchedRun(app, { root, args: ['status'], timeoutSecs: 60 });
        assert(r.answer.ok && !r.answer.timedOut, `the run ended by itself: ${JSON.stringify(r.answer)}`);
        assert(r.events === 1, `one line: ${r.events} events`);
        assert(r.answer.outLines === 1, `one line in the result: ${r.answer.outLines}`);
        assert(r.answer.longestOut < 64 * 1024 + 100, `the line was cut: ${r.answer.longestOut} characters`);
        assert(r.answer.outTail.endsWith('后面的没有显示）'), `the line says it was cut: ${r.answer.outTail}`);
        const peak = peakMb(programPid(app));
        assert(peak < 800, `the program grew to ${peak} MB`);
      } finally {
        await app.deleteSession();
        rmSync(root, { recursive: true, force: true });
      }
    },
  },
  {
    name: 'a run still going when the program quits ends with it, with what it started',
    async run({ openApp, quitApp, assert }) {
      const root = project(
        'import os, subprocess, sys, time\n' +
          'p = subprocess.Popen(["sleep", "600"])\n' +
          'open(os.path.join(os.getcwd(), "pids.tmp"), "w").write("%d %d" % (os.getpid(), p.pid))\n' +
          'os.rename("pids.tmp", "pids")\n' +
          'print("sleeping", flush=True)\ntime.sleep(600)\n',
      );
      const app = await openApp();
      let pids = [];
      try {
        await app.execute((root) => {
          void window.__velmoraBridge.invoke('ai_image_run', { root, args: ['status'] }).catch(() => {});
        }, root);
        for (let end = Date.now() + 30000; Date.now() < end && !existsSync(join(root, 'pids')); ) await sleep(100);
        pids = readFileSync(join(root, 'pids'), 'utf8').split(' ').map(Number);
        assert(pids.every(alive), 'the run and its sleeper run');
        await quitApp(app);
        for (let end = Date.now() + 15000; Date.now() < end && pids.some(alive); ) await sleep(100);
        assert(!pids.some(alive), `left running after the program quit: ${pids.filter(alive)}`);
      } finally {
        for (const pid of pids) if (alive(pid)) process.kill(pid, 'SIGKILL');
        await app.deleteSession().catch(() => {});
        rmSync(root, { recursive: true, force: true });
      }
    },
  },
  {
    name: 'a NUL inside a pipeline argument is refused; a 5 GB job file is titled from its start',
    async run({ openApp, assert, hostInvoke }) {
      const root = project('import sys\nopen("ran", "w").write(repr(sys.argv))\n');
      mkdirSync(join(root, 'jobs'));
      const big = join(root, 'jobs', 'big.json');
      writeFileSync(big, `{"title":"大文件","data":"${'x'.repeat(300 * 1024)}`);
      truncateSync(big, 5 * 1024 ** 3);
      for (let i = 0; i < 3000; i++) writeFileSync(join(root, 'jobs', `job-${i}.json`), `{"title":"第 ${i} 个"}`);
      // The newest, so that it is among the 300 listed.
      utimesSync(big, new Date(Date.now() + 60000), new Date(Date.now() + 60000));
      const app = await openApp();
      try {
        const refused = await hostInvoke(app, 'ai_image_run', { root, args: ['status', 'before\u0000after'] });
        assert(!refused.ok && refused.failure === '参数里有空字符', `refused: ${JSON.stringify(refused)}`);
        assert(!existsSync(join(root, 'ran')), 'nothing ran');
        const r = await app.executeAsync(async (root, done) => {
          const ipc = window.__velmoraBridge;
          const t0 = performance.now();
          let homeAt = 0;
          const listing = ipc.invoke('ai_image_list_jobs', { root }).then((list) => ({ list, at: performance.now() - t0 }));
          await ipc.invoke('home_dir_cmd', {}).then(() => (homeAt = performance.now() - t0));
          const { list, at } = await listing;
          const bigOne = list.find((e) => e.name === 'big.json');
          if (!bigOne) console.log(JSON.stringify(list.slice(0, 3)));
          done({ count: list.length, title: bigOne?.title, size: bigOne?.size, at, homeAt });
        }, root);
        assert(r.title === '大文件' && r.size === 5 * 1024 ** 3, `the big job: ${JSON.stringify(r)}`);
        assert(r.count === 300, `newest 300: ${r.count}`);
        const peak = peakMb(programPid(app));
        assert(peak < 800, `the program grew to ${peak} MB`);
      } finally {
        await app.deleteSession();
        rmSync(root, { recursive: true, force: true });
      }
    },
  },
];
