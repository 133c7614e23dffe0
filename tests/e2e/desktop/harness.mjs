// A small harness for desktop tests: starts WebKitWebDriver, opens sessions on
// the real binary and offers the few helpers the tests share.
import { spawn } from 'node:child_process';
import { createServer } from 'node:net';
import { setTimeout as sleep } from 'node:timers/promises';
import { remote } from 'webdriverio';

export const binary = process.env.VELMORA_BINARY;

async function freePort() {
  return new Promise((resolve, reject) => {
    const srv = createServer();
    srv.listen(0, '127.0.0.1', () => {
      const { port } = srv.address();
      srv.close(() => resolve(port));
    });
    srv.on('error', reject);
  });
}

let driver;
let driverPort;

export async function startDriver() {
  driverPort = await freePort();
  driver = spawn('WebKitWebDriver', [`--port=${driverPort}`], { stdio: ['ignore', 'ignore', 'inherit'] });
  for (let i = 0; i < 100; i++) {
    try {
      const res = await fetch(`http://127.0.0.1:${driverPort}/status`);
      if (res.ok) return;
    } catch {
      /* not up yet */
    }
    await sleep(50);
  }
  throw new Error('WebKitWebDriver did not start');
}

export function stopDriver() {
  driver?.kill();
}

/** Opens the app (extra command-line arguments after --automation) and waits for the page. */
export async function openApp(args = [], { cwd } = {}) {
  const browser = await remote({
    hostname: '127.0.0.1',
    port: driverPort,
    path: '/',
    logLevel: 'error',
    connectionRetryCount: 0,
    capabilities: {
      'wdio:enforceWebDriverClassic': true,
      'webkitgtk:browserOptions': { binary, args: ['--automation', ...args], ...(cwd ? { cwd } : {}) },
    },
  });
  await browser.waitUntil(async () => (await browser.execute(() => document.readyState)) === 'complete', {
    timeout: 10000,
  });
  return browser;
}

/** Calls a host command through the page's own invoke; resolves to {ok, value} or {ok: false, failure} (a result with an "error" key would read as a WebDriver error). */
export async function hostInvoke(browser, cmd, args = {}) {
  return browser.executeAsync(
    (cmd, args, done) => {
      window.__VELMORA_IPC__
        .invoke(cmd, args)
        .then((value) => done({ ok: true, value }), (failure) => done({ ok: false, failure }));
    },
    cmd,
    args,
  );
}

export function assert(cond, message) {
  if (!cond) throw new Error(`assertion failed: ${message}`);
}

export function assertEqual(actual, expected, message) {
  const a = JSON.stringify(actual), e = JSON.stringify(expected);
  if (a !== e) throw new Error(`${message}: expected ${e}, got ${a}`);
}

export async function windowInfo(title) {
  const { execFileSync } = await import('node:child_process');
  const out = execFileSync('xwininfo', ['-root', '-tree'], { encoding: 'utf8' });
  const line = out.split('\n').find((l) => l.includes(`"${title}"`));
  if (!line) return null;
  const m = line.match(/(\d+)x(\d+)\+(-?\d+)\+(-?\d+)/);
  return m ? { width: +m[1], height: +m[2], x: +m[3], y: +m[4] } : null;
}
