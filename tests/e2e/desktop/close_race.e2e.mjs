// What the first screen waits for: a secret store that never answers (as a
// locked keyring waiting on its prompt) keeps neither the first screen nor a
// second launch's file waiting.
import { spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { remote } from 'webdriverio';
import { freePort } from './harness.mjs';
import { gtkHelper } from './gtk_helper_support.mjs';
import { editorText, endSession, freshStorage, waitFor } from './lifecycle_support.mjs';

const work = mkdtempSync(join(tmpdir(), 'velmora-close-race-'));

/** Lines a child prints, as they come. */
function linesOf(child) {
  const lines = [];
  let buffer = '';
  child.stdout.setEncoding('utf8');
  child.stdout.on('data', (d) => {
    buffer += d;
    let i;
    while ((i = buffer.indexOf('\n')) >= 0) {
      lines.push(buffer.slice(0, i));
      buffer = buffer.slice(i + 1);
    }
  });
  return lines;
}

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
  const busLines = linesOf(bus);
  await waitFor('the private bus', () => busLines.length > 0, 10000);
  const env = { ...process.env, DBUS_SESSION_BUS_ADDRESS: address };
  const service = spawn(gtkHelper(), ['silent-secrets'], { env, stdio: ['ignore', 'pipe', 'inherit'] });
  const calls = linesOf(service);
  await waitFor('the silent secret service', () => calls.includes('ready'), 10000);
  return {
    env,
    calls: () => calls.filter((l) => l.startsWith('call ')),
    stop() {
      service.kill();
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
];
