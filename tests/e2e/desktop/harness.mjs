// A small harness for desktop tests: starts WebKitWebDriver, opens sessions on
// the real binary and offers the few helpers the tests share.
import { execFileSync, spawn } from 'node:child_process';
import { readdirSync, readFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { setTimeout as sleep } from 'node:timers/promises';
import { remote } from 'webdriverio';

export const binary = process.env.VELMORA_BINARY;

export async function freePort() {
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

function procStat(pid) {
  try {
    const [head, rest] = readFileSync(`/proc/${pid}/stat`, 'utf8').split(/\) (?=[A-Za-z] )/);
    const f = rest.split(' ');
    return { pid, name: head.slice(head.indexOf('(') + 1), state: f[0], start: f[19] };
  } catch {
    return null;
  }
}

function childrenOf(pid) {
  const kids = [];
  try {
    for (const task of readdirSync(`/proc/${pid}/task`))
      kids.push(...readFileSync(`/proc/${pid}/task/${task}/children`, 'utf8').split(' ').filter(Boolean).map(Number));
  } catch {
    /* gone */
  }
  return kids;
}

function descendantsOf(pid) {
  return childrenOf(pid).flatMap((k) => [k, ...descendantsOf(k)]);
}

const ended = (p) => {
  const now = procStat(p.pid);
  return !now || now.state === 'Z' || now.start !== p.start;
};

/** The program the driver started last and its engine processes (web, network). */
function sessionProcesses() {
  const programs = childrenOf(driver.pid)
    .map(procStat)
    .filter((p) => p && p.name === 'korvelle');
  const program = programs.sort((a, b) => Number(b.start) - Number(a.start))[0];
  if (!program) return { program: null, engine: [] };
  return { program, engine: descendantsOf(program.pid).map(procStat).filter((p) => p && p.name.startsWith('WebKit')) };
}

const sessions = new WeakMap();
// Sessions not yet ended: the driver serves one at a time, so one a failed
// test leaves open would fail every test after it.
const open = new Set();

/** Ends every session a test left open; answers how many there were. */
export async function endLeftSessions() {
  const left = [...open];
  for (const browser of left) await browser.deleteSession().catch(() => {});
  open.clear();
  return left.length;
}

async function untilEnded(processes, what) {
  for (let end = Date.now() + 30000; Date.now() < end && !processes.every(ended); ) await sleep(50);
  const left = processes.filter((p) => !ended(p));
  if (left.length > 0) console.log(`     still running 30 s after ${what}: ${left.map((p) => p.name).join(', ')}`);
}

/**
 * Opens the app (extra command-line arguments after --automation) and waits for the page. `requestTimeoutMs`
 * bounds every WebDriver request of the session (the client's default is two minutes); `program` runs another
 * build of the binary (a benchmark's base).
 */
export async function openApp(args = [], { cwd, requestTimeoutMs, program = binary } = {}) {
  const browser = await remote({
    hostname: '127.0.0.1',
    port: driverPort,
    path: '/',
    logLevel: 'error',
    connectionRetryCount: 0,
    ...(requestTimeoutMs ? { connectionRetryTimeout: requestTimeoutMs } : {}),
    capabilities: {
      'wdio:enforceWebDriverClassic': true,
      'webkitgtk:browserOptions': { binary: program, args: ['--automation', ...args], ...(cwd ? { cwd } : {}) },
    },
  });
  await browser.waitUntil(async () => (await browser.execute(() => document.readyState)) === 'complete', {
    timeout: 10000,
  });
  open.add(browser);
  const processes = sessionProcesses();
  sessions.set(browser, processes);
  // Once a session ends, the driver kills the program soon after its view has closed, before the program has
  // let its engine finish: the network process goes on writing local storage for a while, and a program
  // started meanwhile would read the old state. What the page wrote in its last moments may not reach it at
  // all: tests that read it again end the program with `quitApp`.
  browser.overwriteCommand('deleteSession', async (deleteSession, ...rest) => {
    open.delete(browser);
    try {
      return await deleteSession(...rest);
    } finally {
      await untilEnded(processes.engine, 'the session ended');
    }
  });
  return browser;
}

/** The pid of the program a session drives (null when it could not be found). */
export function programPid(browser) {
  return sessions.get(browser)?.program?.pid ?? null;
}

/**
 * Ends the program the way its window closes once nothing is unsaved (the page's confirm_close_cmd), waits
 * until it has ended, and ends the session. The program then lets its engine write all the page wrote.
 */
export async function quitApp(browser) {
  const { program, engine } = sessions.get(browser) ?? { program: null, engine: [] };
  await browser
    .execute(() => {
      void window.__velmoraBridge.invoke('confirm_close_cmd', {});
    })
    .catch(() => {});
  await untilEnded([program, ...engine].filter(Boolean), 'the program was asked to close');
  await browser.deleteSession().catch(() => {});
}

/** Calls a host command through the page's own invoke; resolves to {ok, value} or {ok: false, failure} (a result with an "error" key would read as a WebDriver error). */
export async function hostInvoke(browser, cmd, args = {}) {
  return browser.executeAsync(
    (cmd, args, done) => {
      window.__velmoraBridge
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

/** The geometry of the top-level window whose title is `title` (a string: exact; a RegExp: tested). */
export async function windowInfo(title) {
  const out = windowTree(['-root', '-tree']);
  const line = out.split('\n').find((l) => {
    const m = l.match(/^\s*0x[0-9a-f]+ "(.*)": /);
    return m && (typeof title === 'string' ? m[1] === title : title.test(m[1]));
  });
  if (!line) return null;
  const m = line.match(/(\d+)x(\d+)\+(-?\d+)\+(-?\d+)/);
  return m ? { width: +m[1], height: +m[2], x: +m[3], y: +m[4] } : null;
}

/**
 * xwininfo's view of the window tree. A window destroyed while xwininfo walks the tree makes it fail with
 * "Bad Window" (other programs' windows come and go during a test), so a failed walk is tried again.
 */
export function windowTree(args) {
  for (let attempt = 1; ; attempt++) {
    try {
      return execFileSync('xwininfo', args, { encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });
    } catch (e) {
      if (attempt >= 5) throw e;
    }
  }
}

// The window is captured from the X server: with compositing off, the
// driver's own screenshot never returns once the page has gone idle.
/** Writes the product's window to the file; answers its number of colours (a real rendering has many). */
export function captureWindow(file) {
  const tree = windowTree(['-root', '-tree']);
  const line = tree.split('\n').find((l) => l.includes('Vel Velmora v2.1.1"') && /\d+x\d+\+/.test(l));
  if (!line) throw new Error('no window titled with the product');
  execFileSync('import', ['-window', line.trim().split(/\s+/)[0], file]);
  return Number(execFileSync('identify', ['-format', '%k', file], { encoding: 'utf8' }));
}

// ImageMagick's own name for its converter: a bare "convert" may find another program of that name earlier on the PATH.
export const imageMagick = 'convert-im6.q16';

/** The mean lightness (0..1) of each cell of a columns x rows grid laid over the picture. */
export function lightnessGrid(file, columns, rows) {
  const out = execFileSync(imageMagick, [file, '-colorspace', 'Gray', '-resize', `${columns}x${rows}!`, '-depth', '8', 'txt:-'], {
    encoding: 'utf8',
  });
  const grid = Array.from({ length: rows }, () => new Array(columns).fill(0));
  for (const line of out.split('\n')) {
    const m = line.match(/^(\d+),(\d+):\s*\((\d+(?:\.\d+)?)/);
    if (m) grid[+m[2]][+m[1]] = +m[3] / 255;
  }
  return grid;
}

/** The window title the page sets for any document: the product and version come last. */
export const productWindowTitle = /Vel Velmora v2\.1\.1$/;

// Asks one X window to close the way a window manager would (WM_DELETE_WINDOW):
// there is no window manager under Xvfb.
const deleteWindowScript = `
import ctypes, sys
x = ctypes.CDLL('libX11.so.6')
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
x.XFlush.argtypes = [ctypes.c_void_p]
x.XCloseDisplay.argtypes = [ctypes.c_void_p]
class ClientMessage(ctypes.Structure):
    _fields_ = [('type', ctypes.c_int), ('serial', ctypes.c_ulong), ('send_event', ctypes.c_int),
                ('display', ctypes.c_void_p), ('window', ctypes.c_ulong), ('message_type', ctypes.c_ulong),
                ('format', ctypes.c_int), ('l', ctypes.c_long * 5)]
class Event(ctypes.Union):
    _fields_ = [('xclient', ClientMessage), ('pad', ctypes.c_long * 24)]
d = x.XOpenDisplay(None)
win = int(sys.argv[1])
ev = Event()
ev.xclient.type = 33
ev.xclient.send_event = 1
ev.xclient.display = d
ev.xclient.window = win
ev.xclient.message_type = x.XInternAtom(d, b'WM_PROTOCOLS', 0)
ev.xclient.format = 32
ev.xclient.l[0] = x.XInternAtom(d, b'WM_DELETE_WINDOW', 0)
x.XSendEvent(d, win, 0, 0, ctypes.byref(ev))
x.XFlush(d)
x.XCloseDisplay(d)
`;

export function askToClose(win) {
  execFileSync('python3', ['-c', deleteWindowScript, win]);
}

/**
 * The same request, made ready ahead: the helper opens the display and waits;
 * `fire()` sends the request at once (a few milliseconds, where starting the
 * helper takes far longer on a loaded machine) and resolves once it is sent.
 */
export async function armedClose(win) {
  const script = deleteWindowScript.replace('x.XSendEvent(', "print('ready', flush=True)\nsys.stdin.readline()\nx.XSendEvent(");
  const helper = spawn('python3', ['-c', script, win], { stdio: ['pipe', 'pipe', 'inherit'] });
  const done = new Promise((resolve, reject) => {
    helper.on('error', reject);
    helper.on('exit', (code) => (code === 0 ? resolve() : reject(new Error(`the close helper ended with ${code}`))));
  });
  await new Promise((resolve, reject) => {
    helper.stdout.once('data', resolve);
    done.catch(reject);
  });
  return {
    fire() {
      helper.stdin.end('\n');
      return done;
    },
  };
}

/**
 * Many such requests from one helper started once: `send(win)` asks that
 * window to close and resolves once the request is out. For tests that close
 * again and again, where starting a helper for each would take seconds.
 */
export async function closeRequester() {
  const [preamble, rest] = deleteWindowScript.split('d = x.XOpenDisplay(None)\n');
  const build = rest.slice(rest.indexOf('ev = Event()'), rest.indexOf('x.XSendEvent('));
  const loop = [
    'd = x.XOpenDisplay(None)',
    "print('ready', flush=True)",
    'for line in sys.stdin:',
    '    win = int(line)',
    ...build.trim().split('\n').map((l) => '    ' + l),
    '    x.XSendEvent(d, win, 0, 0, ctypes.byref(ev))',
    '    x.XFlush(d)',
    "    print('sent', flush=True)",
  ].join('\n');
  const helper = spawn('python3', ['-c', preamble + loop], { stdio: ['pipe', 'pipe', 'inherit'] });
  helper.stdout.setEncoding('utf8');
  const waiting = [];
  let buffer = '';
  helper.stdout.on('data', (d) => {
    buffer += d;
    let i;
    while ((i = buffer.indexOf('\n')) >= 0) {
      buffer = buffer.slice(i + 1);
      waiting.shift()?.();
    }
  });
  await new Promise((resolve, reject) => {
    waiting.push(resolve);
    helper.on('error', reject);
  });
  return {
    send(win) {
      return new Promise((resolve) => {
        waiting.push(resolve);
        helper.stdin.write(`${win}\n`);
      });
    },
    stop: () => helper.kill(),
  };
}

/** The program's web content processes. */
export function webProcesses(pid) {
  return helpersNamed(pid, 'WebKitWebProces');
}

/** The program's network processes. */
export function networkProcesses(pid) {
  return helpersNamed(pid, 'WebKitNetworkPr');
}

function helpersNamed(pid, name) {
  return descendantsOf(pid)
    .map(procStat)
    .filter((p) => p && p.name === name)
    .map((p) => p.pid);
}
