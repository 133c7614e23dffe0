// What the first screen waits for, and closes that race an edit. A secret
// store that never answers (as a locked keyring waiting on its prompt) keeps
// neither the first screen nor a second launch's file waiting. A window-manager
// close that follows an edit within 0-200 ms, or a burst of edits as a paste
// makes, always either asks or leaves the text to come back at the next start;
// so does an edit made in the same task as the click on "不保存，直接关闭".
import { spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { remote } from 'webdriverio';
import { closeRequester, freePort } from './harness.mjs';
import { startHelper } from './gtk_helper_support.mjs';
import {
  bannerText,
  clickButton,
  closeForGood,
  editorText,
  endSession,
  freshStorage,
  pageText,
  processGone,
  sessionWindow,
  waitFor,
} from './lifecycle_support.mjs';

const work = mkdtempSync(join(tmpdir(), 'velmora-close-race-'));
const promptSelector = '[role="dialog"][aria-label="还有没保存的改动"]';

/** A D-Bus session of its own whose secret service takes every call and answers none. */
async function silentSecretBus(folder) {
  const address = `unix:path=${join(folder, 'bus')}`;
  // Nothing is started on demand: what is not running (the accessibility bus) fails at once.
  const config = join(folder, 'bus.conf');
  writeFileSync(
    config,
    `<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig><type>session</type><listen>${address}</listen>
<policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/></policy>
</busconfig>`,
  );
  const bus = spawn('dbus-daemon', [`--config-file=${config}`, '--nofork', '--print-address=1'], {
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  // It prints its address once it listens.
  await new Promise((resolve) => bus.stdout.once('data', resolve));
  const env = { ...process.env, DBUS_SESSION_BUS_ADDRESS: address };
  const service = await startHelper(['silent-secrets'], { env });
  return {
    env,
    calls: () => service.lines.filter((l) => l.startsWith('call ')),
    stop() {
      service.stop();
      bus.kill();
    },
  };
}

/** A driver of our own, on that bus, whose sessions keep the single-instance hand-over. */
async function driverOn(env, cwd) {
  const port = await freePort();
  const driver = spawn('WebKitWebDriver', [`--port=${port}`], {
    cwd,
    env: { ...env, VELMORA_AUTOMATION_SINGLE_INSTANCE: '1' },
    stdio: ['ignore', 'ignore', 'inherit'],
  });
  await waitFor('the driver', async () => {
    try {
      return (await fetch(`http://127.0.0.1:${port}/status`)).ok;
    } catch {
      return false;
    }
  });
  return { port, stop: () => driver.kill() };
}

const shellDrawn = (app) => app.execute(() => document.querySelector('[data-testid="app-root"]') !== null);

/** The editor's text with `insert` put in at `at`, as the editor's own change. */
async function insertInEditor(app, at, insert) {
  await app.execute(
    (at, insert) => {
      const view = window.__velmoraAutomation.editor().el.view;
      view.dispatch({ changes: { from: at, insert }, userEvent: 'input.type' });
    },
    at,
    insert,
  );
}

/** `count` single-character inserts, one after another in one task, as a paste's burst of changes. */
async function burstInEditor(app, at, count) {
  await app.execute(
    (at, count) => {
      const view = window.__velmoraAutomation.editor().el.view;
      for (let i = 0; i < count; i++) view.dispatch({ changes: { from: at + i, insert: 'x' }, userEvent: 'input.type' });
    },
    at,
    count,
  );
}

async function promptOrEnd(app, pid) {
  return waitFor(
    'the close prompt or the end of the program',
    async () => {
      if (processGone(pid)) return 'ended';
      try {
        return (await app.execute((s) => document.querySelector(s) !== null, promptSelector)) ? 'prompt' : null;
      } catch {
        return processGone(pid) ? 'ended' : null;
      }
    },
    10000,
  );
}

/**
 * Opens the file and waits for it (or its draft) in the editor; gives the
 * session, the window and the pid. A burst of edits on a loaded machine may
 * keep one request busy for minutes, and a start there take many seconds.
 */
async function openOn(openApp, file) {
  const app = await openApp([file], { requestTimeoutMs: 600_000 });
  const { win, pid } = await sessionWindow();
  const name = basename(file);
  await waitFor(
    'the file in the editor',
    async () => app.execute((name) => document.title.includes(name) && window.__velmoraAutomation.editor()?.el != null, name),
    30_000,
  );
  return { app, win, pid };
}

export const tests = [
  {
    name: 'with a secret store that never answers, the first screen is drawn at once and a second launch’s file opens',
    async run({ openApp, binary, assert, assertEqual }) {
      await freshStorage(openApp);
      const folder = mkdtempSync(join(work, 'store-'));
      const other = join(folder, 'other');
      mkdirSync(other);
      const handed = join(other, 'handed.md');
      writeFileSync(handed, '# handed over while the store was silent\n');
      const bus = await silentSecretBus(folder);
      const driver = await driverOn(bus.env, folder);
      let app;
      try {
        app = await remote({
          hostname: '127.0.0.1',
          port: driver.port,
          path: '/',
          logLevel: 'error',
          connectionRetryCount: 0,
          capabilities: {
            'wdio:enforceWebDriverClassic': true,
            'webkitgtk:browserOptions': { binary, args: ['--automation'] },
          },
        });
        // A second launch as early as this session allows: the page may not listen yet.
        const second = spawn(binary, [handed], { cwd: other, env: bus.env, stdio: 'ignore' });
        const secondEnded = new Promise((done) => second.on('exit', (code) => done(code)));
        await app.waitUntil(async () => (await app.execute(() => document.readyState)) === 'complete', { timeout: 10000 });
        // Drawn within 2 s of the page loading.
        await waitFor('the drawn shell', () => shellDrawn(app), 2000);
        await waitFor('the key read to reach the store', () => bus.calls().length > 0, 8000);
        assertEqual(await secondEnded, 0, 'the second launch handed over and ended');
        await waitFor('the handed-over file in the editor', async () => (await editorText(app)) === '# handed over while the store was silent\n', 8000);

        // Meanwhile the host goes on serving the page: the store's call is on a thread of its own.
        const started = Date.now();
        const home = await app.executeAsync((done) => window.__velmoraBridge.invoke('home_dir_cmd', {}).then(done, done));
        assert(typeof home === 'string' && home !== '', `another command is answered (${JSON.stringify(home)})`);
        assert(Date.now() - started < 2000, 'and without waiting for the store');
        const later = join(other, 'later.md');
        writeFileSync(later, 'a later launch\n');
        const third = spawn(binary, [later], { cwd: other, env: bus.env, stdio: 'ignore' });
        assertEqual(await new Promise((done) => third.on('exit', (code) => done(code))), 0, 'a later launch hands over too');
        await waitFor('the later file in the editor', async () => (await editorText(app)) === 'a later launch\n', 8000);
        assert(bus.calls().length >= 1, 'the store still has the call it never answered');
      } finally {
        if (app) await endSession(app);
        driver.stop();
        bus.stop();
      }
    },
  },
  {
    name: 'a window-manager close 0, 50 or 200 ms after an edit or a 3,000-edit burst asks, or the text comes back at the next start',
    async run({ openApp, assertEqual }) {
      await freshStorage(openApp);
      const file = join(work, 'race.md');
      const saved = '# race\n\nsaved text\n';
      writeFileSync(file, saved);
      let { app, win, pid } = await openOn(openApp, file);
      const closer = await closeRequester();
      const outcomes = {};
      try {
        for (const [kind, edit, edited] of [
          ['one insert', (a) => insertInEditor(a, saved.length, 'typed'), saved + 'typed'],
          ['a 3,000-edit burst', (a) => burstInEditor(a, saved.length, 3000), saved + 'x'.repeat(3000)],
        ]) {
          for (const delay of [0, 50, 200]) {
            // A new start for each series: the undo history of earlier series is not carried along.
            await closeForGood(app, pid);
            ({ app, win, pid } = await openOn(openApp, file));
            for (let round = 0; round < 20; round++) {
              const label = `${kind}, ${delay} ms, round ${round + 1}`;
              // A clean document the host has heard of: the title has lost its mark.
              await waitFor(`a clean start (${label})`, async () => !(await app.execute(() => document.title)).startsWith('●'));
              await edit(app);
              if (delay > 0) await sleep(delay);
              await closer.send(win);
              const outcome = await promptOrEnd(app, pid);
              outcomes[outcome] = (outcomes[outcome] ?? 0) + 1;
              if (outcome === 'prompt') {
                assertEqual(await editorText(app), edited, `the edited text under the prompt (${label})`);
                await clickButton(app, '留下继续写', promptSelector);
              } else {
                await endSession(app);
                ({ app, win, pid } = await openOn(openApp, file));
                assertEqual(await editorText(app), edited, `the edited text at the next start (${label})`);
                assertEqual((await pageText(app)).includes(bannerText), true, `the restored-draft banner (${label})`);
              }
              // Back to the saved text, as an edit of its own.
              await app.execute((from, to) => {
                window.__velmoraAutomation.editor().el.view.dispatch({ changes: { from, to, insert: '' } });
              }, saved.length, edited.length);
            }
          }
        }
      } finally {
        closer.stop();
        await closeForGood(app, pid);
      }
      // Not a requirement, only what the rounds met: every one should have asked.
      console.log(`     close race outcomes: ${JSON.stringify(outcomes)}`);
    },
  },
  {
    name: 'an edit in the same task as the click on "不保存，直接关闭" is in the draft at the next start',
    async run({ openApp, assertEqual }) {
      await freshStorage(openApp);
      for (const order of ['edit, then click', 'click, then edit']) {
        const file = join(work, `discard-${order.replace(/\W+/g, '-')}.md`);
        writeFileSync(file, 'on disk\n');
        let { app, win, pid } = await openOn(openApp, file);
        try {
          await insertInEditor(app, 'on disk\n'.length, 'first ');
          const closer = await closeRequester();
          await closer.send(win);
          closer.stop();
          assertEqual(await promptOrEnd(app, pid), 'prompt', `the prompt (${order})`);
          // The window may close before the driver's answer is out of the page.
          await app.execute(
            (order, at, s) => {
              const view = window.__velmoraAutomation.editor().el.view;
              const edit = () => view.dispatch({ changes: { from: at, insert: 'second' }, userEvent: 'input.type' });
              const click = () => [...document.querySelector(s).querySelectorAll('button')].find((b) => b.textContent.trim() === '不保存，直接关闭').click();
              if (order === 'edit, then click') {
                edit();
                click();
              } else {
                click();
                edit();
              }
            },
            order,
            'on disk\nfirst '.length,
            promptSelector,
          ).catch(() => {});
          await waitFor('the program to end', () => processGone(pid));
          await endSession(app);
          ({ app, win, pid } = await openOn(openApp, file));
          assertEqual(await editorText(app), 'on disk\nfirst second', `the text at the next start (${order})`);
        } finally {
          await closeForGood(app, pid);
        }
      }
      rmSync(work, { recursive: true, force: true });
    },
  },
];
