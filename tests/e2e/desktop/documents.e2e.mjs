// Documents reaching the page (start-up file, second launch) and the close
// flow, in the real window. Closes are asked for the way a window manager
// asks: a WM_DELETE_WINDOW message to the window.
import { execFileSync, spawn } from 'node:child_process';
import { mkdtempSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, relative } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { remote } from 'webdriverio';
import { askToClose, freePort, webProcesses, windowTree } from './harness.mjs';
import { typeAtEnd } from './lifecycle_support.mjs';

function xdotool(...args) {
  return execFileSync('xdotool', args, { encoding: 'utf8' }).trim();
}

/** The visible top-level windows of our program, newest last. */
function appWindows() {
  try {
    return xdotool('search', '--onlyvisible', '--classname', 'korvelle').split('\n').filter(Boolean);
  } catch {
    return []; // xdotool answers 1 when nothing matches
  }
}


/** Stacking order of the root's children, topmost first. */
function stackingOrder() {
  const out = windowTree(['-root', '-children']);
  return [...out.matchAll(/^\s+(0x[0-9a-f]+) /gm)].map((m) => String(parseInt(m[1], 16)));
}

function processGone(pid) {
  try {
    return readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].startsWith('Z');
  } catch {
    return true;
  }
}

async function waitFor(what, cond, timeout = 5000) {
  const end = Date.now() + timeout;
  while (Date.now() < end) {
    if (await cond()) return;
    await sleep(50);
  }
  throw new Error(`timed out waiting for ${what}`);
}

/** Collects the payloads of one application event in the page, under window.__events[event]. */
async function collect(app, event) {
  const r = await app.executeAsync((event, done) => {
    const ipc = window.__velmoraBridge;
    window.__events = window.__events || {};
    window.__events[event] = [];
    const handler = ipc.transformCallback((e) => window.__events[event].push(e.payload));
    ipc.invoke('plugin:event|listen', { event, target: { kind: 'Any' }, handler }).then(
      () => done('ok'),
      (e) => done(String(e)),
    );
  }, event);
  if (r !== 'ok') throw new Error(`listen ${event}: ${r}`);
}

async function received(app, event) {
  return app.execute((event) => (window.__events && window.__events[event]) || [], event);
}

/** Our window of the session just opened, and the program's process id. */
async function sessionWindow() {
  let wins = [];
  await waitFor('the window', () => (wins = appWindows()).length > 0);
  const win = wins[wins.length - 1];
  return { win, pid: Number(xdotool('getwindowpid', win)) };
}

async function endSession(app) {
  try {
    await app.deleteSession();
  } catch {
    /* the program has ended already */
  }
}


export const tests = [
  {
    name: 'a file named on the command line reaches the page once, made absolute',
    async run({ openApp, hostInvoke, assertEqual }) {
      // Named relative to the driver's folder, which is ours, so the program starts there too.
      const base = mkdtempSync(join(tmpdir(), 'velmora-startup-'));
      mkdirSync(join(base, 'sub'));
      const marker = `startup document ${Date.now()}`;
      writeFileSync(join(base, 'sub', 'NOTES.MD'), `# ${marker}\n`);
      const named = `${relative(process.cwd(), base)}/sub/./NOTES.MD`;
      const expected = `${process.cwd()}/${named.replace('/./', '/')}`;
      const app = await openApp(['a.txt', named, 'c.md']);
      try {
        const first = await hostInvoke(app, 'take_pending_open');
        if (first.value === null) {
          // A page that asks for the file itself has taken it already: it must have opened it.
          await waitFor('the page to show the start-up document', () =>
            app.execute(
              (marker) =>
                document.body.innerText.includes(marker) ||
                (window.__velmoraAutomation.editor()?.el?.value ?? '').includes(marker),
              marker,
            ),
          );
        } else {
          assertEqual(first, { ok: true, value: expected }, 'first take_pending_open');
        }
        const second = await hostInvoke(app, 'take_pending_open');
        assertEqual(second, { ok: true, value: null }, 'second take_pending_open');
      } finally {
        await endSession(app);
        rmSync(base, { recursive: true, force: true });
      }
    },
  },
  {
    name: 'a second launch brings the window forward, delivers the absolute path and exits promptly',
    async run({ binary, assert, assertEqual }) {
      const base = mkdtempSync(join(tmpdir(), 'velmora-second-'));
      const first = join(base, 'first');
      const other = join(base, 'other');
      mkdirSync(first);
      mkdirSync(join(other, 'sub'), { recursive: true });
      // A driver of our own whose sessions keep the single-instance hand-over.
      const port = await freePort();
      const driver = spawn('WebKitWebDriver', [`--port=${port}`], {
        cwd: first,
        env: { ...process.env, VELMORA_AUTOMATION_SINGLE_INSTANCE: '1' },
        stdio: ['ignore', 'ignore', 'inherit'],
      });
      const covers = [];
      let app;
      try {
        await waitFor('the driver', async () => {
          try {
            return (await fetch(`http://127.0.0.1:${port}/status`)).ok;
          } catch {
            return false;
          }
        });
        app = await remote({
          hostname: '127.0.0.1',
          port,
          path: '/',
          logLevel: 'error',
          connectionRetryCount: 0,
          capabilities: {
            'wdio:enforceWebDriverClassic': true,
            'webkitgtk:browserOptions': { binary, args: ['--automation'] },
          },
        });
        await app.waitUntil(async () => (await app.execute(() => document.readyState)) === 'complete', {
          timeout: 10000,
        });
        const { win } = await sessionWindow();
        await collect(app, 'velmora://open-file');

        // Another window on top, holding the focus.
        const launchSecond = async (args) => {
          const cover = spawn('xmessage', ['-title', `cover ${covers.length}`, '-geometry', '400x300+120+80', 'cover'], {
            stdio: 'ignore',
          });
          covers.push(cover);
          let coverWin;
          await waitFor('the covering window', () => {
            try {
              coverWin = xdotool('search', '--onlyvisible', '--name', `^cover ${covers.length - 1}$`).split('\n')[0];
              return Boolean(coverWin);
            } catch {
              return false;
            }
          });
          xdotool('windowraise', coverWin);
          xdotool('windowfocus', '--sync', coverWin);
          assert(stackingOrder().indexOf(coverWin) < stackingOrder().indexOf(win), 'the cover is above our window');

          const started = Date.now();
          const second = spawn(binary, args, { cwd: other, stdio: ['ignore', 'ignore', 'pipe'] });
          let stderr = '';
          second.stderr.on('data', (d) => (stderr += d));
          const code = await new Promise((done) => second.on('exit', (c) => done(c)));
          const took = Date.now() - started;
          assertEqual(code, 0, `second launch exit code (${stderr.trim()})`);
          // It hands over and exits without a window of its own; on an idle machine that takes well under a
          // second; here it only has to be prompt while other builds share the machine.
          assert(took < 5000, `the second launch exits promptly (took ${took} ms)`);
          assertEqual(appWindows(), [win], 'the second launch made no window');
          await waitFor('our window in front', () => stackingOrder().indexOf(win) < stackingOrder().indexOf(coverWin));
          await waitFor('our window focused', () => xdotool('getwindowfocus') === win);
        };

        await launchSecond(['notes.txt', 'sub/Second.MD', 'third.md']);
        await waitFor('the open-file event', async () => (await received(app, 'velmora://open-file')).length === 1);
        assertEqual(await received(app, 'velmora://open-file'), [join(other, 'sub/Second.MD')], 'open-file payload');

        await launchSecond(['notes.txt']);
        await sleep(300);
        assertEqual((await received(app, 'velmora://open-file')).length, 1, 'no event without a Markdown argument');
        const pending = await app.executeAsync((done) => window.__velmoraBridge.invoke('take_pending_open', {}).then(done));
        assertEqual(pending, null, 'a delivered path is not also queued');
      } finally {
        for (const c of covers) c.kill();
        if (app) await endSession(app);
        driver.kill();
        rmSync(base, { recursive: true, force: true });
      }
    },
  },
  {
    name: 'a clean window closes at the first request, without asking the page',
    async run({ openApp }) {
      const app = await openApp();
      try {
        const { win, pid } = await sessionWindow();
        await collect(app, 'velmora://close-requested');
        askToClose(win);
        await waitFor('the program to end', () => processGone(pid));
      } finally {
        await endSession(app);
      }
    },
  },
  {
    name: 'with unsaved work every close is held back and asks the page; confirm_close_cmd closes',
    async run({ openApp, hostInvoke, assertEqual }) {
      const app = await openApp();
      try {
        const { win, pid } = await sessionWindow();
        await collect(app, 'velmora://close-requested');
        // Unsaved as a writer makes it: the page reports its own flag from its
        // first render on, and a report of a clean page that came after the
        // test's own call let the first close through.
        await typeAtEnd(app, 'x');
        assertEqual(await hostInvoke(app, 'set_unsaved_cmd', { unsaved: true }), { ok: true, value: null }, 'set_unsaved_cmd');
        askToClose(win);
        askToClose(win);
        await waitFor('two close requests', async () => (await received(app, 'velmora://close-requested')).length === 2);
        assertEqual(await received(app, 'velmora://close-requested'), [null, null], 'close-requested payloads');
        assertEqual(appWindows(), [win], 'the window stays');
        assertEqual(processGone(pid), false, 'the program runs on');

        // The window may close before the driver's answer is out of the page.
        await app.execute(() => void window.__velmoraBridge.invoke('confirm_close_cmd', {})).catch(() => {});
        await waitFor('the program to end', () => processGone(pid));
      } finally {
        await endSession(app);
      }
    },
  },
  {
    name: 'with unsaved work, a window whose page has died still closes',
    async run({ openApp, hostInvoke, assert, assertEqual }) {
      const app = await openApp();
      try {
        const { win, pid } = await sessionWindow();
        assertEqual(await hostInvoke(app, 'set_unsaved_cmd', { unsaved: true }), { ok: true, value: null }, 'set_unsaved_cmd');
        const pages = webProcesses(pid);
        assert(pages.length > 0, 'the page has a web process');
        for (const p of pages) process.kill(p, 'SIGKILL');
        await waitFor('the web process to end', () => pages.every(processGone));
        await sleep(200);
        askToClose(win);
        await waitFor('the program to end', () => processGone(pid));
      } finally {
        await endSession(app);
      }
    },
  },
];
