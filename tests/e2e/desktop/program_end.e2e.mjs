// How the program ends. What the page writes to local storage just before the
// program ends is on disk once it has ended, whichever way it ends: the engine
// writes local storage from its network process, after the page's writes, and
// a program that ends before that process has written leaves the values to a
// process that a session's end, a supervisor or the next start (reading the
// old state) does not wait for. So the moment the program ends (for a
// restart, the moment the new program has a network process of its own), a
// watcher kills whatever helper of the old one still runs, and the next start
// reads. And a launch that comes while the program ends is not lost.
import { execFileSync, spawn } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { setTimeout as sleep } from 'node:timers/promises';
import { isDeepStrictEqual } from 'node:util';
import { armedClose, askToClose, networkProcesses } from './harness.mjs';
import { freshStorage, processGone, sessionWindow, waitFor } from './lifecycle_support.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const keys = { before: 'velmora-e2e-quit-before', big: 'velmora-e2e-quit-big', after: 'velmora-e2e-quit-after' };
const bigLength = 1024 * 1024;

/** Starts the watcher on the program's process; resolves once it watches, with the promise of its report. */
async function watchLeftovers(pid, mode) {
  const child = spawn('/usr/bin/python3', [join(here, 'fixtures', 'leftovers.py'), String(pid), mode], {
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  let out = '';
  child.stdout.setEncoding('utf8');
  const ready = new Promise((resolve, reject) => {
    child.stdout.on('data', (d) => {
      out += d;
      if (out.startsWith('ready\n')) resolve();
    });
    child.on('error', reject);
    child.on('exit', (code) => reject(new Error(`the watcher ended early (${code})`)));
  });
  const report = new Promise((resolve, reject) => {
    child.on('exit', (code) => {
      if (code !== 0) return reject(new Error(`the watcher ended with ${code}`));
      resolve(JSON.parse(out.slice('ready\n'.length)));
    });
  });
  report.catch(() => {}); // awaited only when the program ends as asked
  await ready;
  return { report, stop: () => child.kill() };
}

/**
 * Writes a small value, then a burst of several MB (a value of 1 Mi
 * characters replaced four times, then one kept), then a small value again,
 * and calls the command `quit` (if any) at once after the writes.
 */
async function writeThenQuit(app, stamp, quit) {
  await app.execute(
    (keys, stamp, bigLength, quit) => {
      localStorage.setItem(keys.before, stamp);
      for (let i = 0; i < 4; i++) localStorage.setItem(keys.big, String(i).repeat(bigLength));
      localStorage.setItem(keys.big, 'y'.repeat(bigLength - stamp.length) + stamp);
      localStorage.setItem(keys.after, stamp);
      if (quit) setTimeout(() => void window.__velmoraBridge.invoke(quit, {}), 0);
    },
    keys,
    stamp,
    bigLength,
    quit,
  );
}

async function readBack(app) {
  return app.execute((keys) => {
    const big = localStorage.getItem(keys.big);
    return {
      before: localStorage.getItem(keys.before),
      after: localStorage.getItem(keys.after),
      big: big === null ? null : { length: big.length, tail: big.slice(-13) },
    };
  }, keys);
}

// How each way of ending is started, and what the watcher waits for.
const endings = [
  {
    name: 'the window closed with nothing unsaved',
    mode: 'exit',
    async quit(app, stamp, win) {
      const close = await armedClose(win);
      await writeThenQuit(app, stamp, null);
      await close.fire();
    },
  },
  {
    name: 'confirm_close_cmd',
    mode: 'exit',
    quit: (app, stamp) => writeThenQuit(app, stamp, 'confirm_close_cmd').catch(() => {}),
  },
  {
    name: 'the process service\'s exit',
    mode: 'exit',
    quit: (app, stamp) => writeThenQuit(app, stamp, 'plugin:process|exit').catch(() => {}),
  },
  {
    name: 'the process service\'s restart',
    mode: 'exec',
    quit: (app, stamp) => writeThenQuit(app, stamp, 'plugin:process|restart').catch(() => {}),
  },
];

export const tests = [
  {
    name: 'values written just before the program ends are on disk once it has ended: window close, confirm_close_cmd, exit, restart',
    async run({ openApp, quitApp, assertEqual }) {
      // Room for the burst: earlier tests' drafts and workspaces go.
      await freshStorage(openApp);
      const failures = [];
      for (const ending of endings) {
        const stamp = String(Date.now());
        let app = await openApp();
        const { win, pid } = await sessionWindow();
        const watcher = await watchLeftovers(pid, ending.mode);
        let report;
        try {
          await ending.quit(app, stamp, win);
          report = await Promise.race([
            watcher.report,
            sleep(60000).then(() => {
              throw new Error(`${ending.name}: the program did not end within 60 s`);
            }),
          ]);
        } catch (error) {
          // A failed ending leaves no program or driver session behind for the
          // tests that follow (the driver serves one session at a time).
          await app.deleteSession().catch(() => {});
          try {
            process.kill(pid, 'SIGKILL');
          } catch {
            /* gone */
          }
          await waitFor('the program to end', () => processGone(pid), 30000).catch(() => {});
          throw error;
        } finally {
          watcher.stop();
        }
        // The restarted program has no driver session: its window is closed
        // here (ending the session first would have the driver kill it).
        if (ending.mode === 'exec') askToClose(await waitFor('the restarted window', () => windowOf(pid), 30000));
        await waitFor('the program to end', () => processGone(pid), 30000);
        await app.deleteSession().catch(() => {});
        app = await openApp();
        try {
          const got = await readBack(app);
          const want = { before: stamp, after: stamp, big: { length: bigLength, tail: stamp } };
          if (!isDeepStrictEqual(got, want)) {
            const left = report.left.map((p) => p.name).join(', ') || 'none';
            failures.push(`${ending.name}: read ${JSON.stringify(got)}, wrote ${JSON.stringify(want)} (helpers still running when it ended: ${left})`);
          }
          await app.execute((keys) => Object.values(keys).forEach((k) => localStorage.removeItem(k)), keys);
        } finally {
          await quitApp(app);
        }
      }
      assertEqual(failures, [], 'values lost');
    },
  },
];

// --- a launch while the program ends ---------------------------------------------------

function xdotool(...args) {
  return execFileSync('xdotool', args, { encoding: 'utf8' }).trim();
}

function windowOf(pid) {
  try {
    return xdotool('search', '--onlyvisible', '--pid', String(pid)).split('\n').filter(Boolean)[0] ?? null;
  } catch {
    return null; // xdotool answers 1 when nothing matches
  }
}

function windowNamed(name) {
  try {
    return xdotool('search', '--onlyvisible', '--name', name).split('\n').filter(Boolean)[0] ?? null;
  } catch {
    return null; // xdotool answers 1 when nothing matches
  }
}

tests.push({
  name: 'a launch while the program waits for a hung network process starts it again on that file once the wait has run out',
  async run({ binary, assert, assertEqual }) {
    const folder = mkdtempSync(join(tmpdir(), 'velmora-end-launch-'));
    writeFileSync(join(folder, 'launched-a.md'), '# a\n');
    writeFileSync(join(folder, 'launched-b.md'), '# b\n');
    // Started as a writer starts it: no driver, so the program is the single instance.
    const first = spawn(binary, ['launched-a.md'], { cwd: folder, stdio: ['ignore', 'ignore', 'pipe'] });
    let stderr = '';
    first.stderr.on('data', (d) => (stderr += d));
    const pid = first.pid;
    let stopped = [];
    let second;
    try {
      const winA = await waitFor('the window on the first file', () => windowNamed('launched-a\\.md'), 30000);
      await waitFor('the network process', () => networkProcesses(pid).length > 0, 30000);
      // A network process that never answers: the program must end all the same, after its bounded wait.
      stopped = networkProcesses(pid);
      for (const p of stopped) process.kill(p, 'SIGSTOP');
      askToClose(winA);
      await waitFor('the window to go', () => !windowNamed('launched-a\\.md'), 10000);
      assert(!processGone(pid), 'the program is still ending when the second launch comes');
      second = spawn(binary, ['launched-b.md'], { cwd: folder, stdio: ['ignore', 'ignore', 'pipe'] });
      let secondErr = '';
      second.stderr.on('data', (d) => (secondErr += d));
      const code = await Promise.race([
        new Promise((done) => second.on('exit', (c) => done(c))),
        sleep(30000).then(() => 'still running after 30 s (it started a program of its own)'),
      ]);
      assertEqual(code, 0, `the second launch's exit code (${secondErr.trim()})`);
      const winB = await waitFor('a window on the second file', () => windowNamed('launched-b\\.md'), 60000);
      assertEqual(Number(xdotool('getwindowpid', winB)), pid, 'the same process, started again in place');
      assert(/WebKitNetworkPr \(\d+\) had not ended 5 s after the window closed; not waiting longer/.test(stderr), `the program says why it stopped waiting (${stderr.trim()})`);
      askToClose(winB);
      await waitFor('the program to end', () => processGone(pid), 30000);
    } finally {
      for (const p of stopped) {
        try {
          process.kill(p, 'SIGCONT');
        } catch {
          /* gone */
        }
      }
      if (!processGone(pid)) first.kill('SIGKILL');
      if (second && second.exitCode === null) second.kill('SIGKILL');
      rmSync(folder, { recursive: true, force: true });
    }
  },
});
