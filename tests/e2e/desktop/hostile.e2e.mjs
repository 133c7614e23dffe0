// Hostile input through the real bridge of the running program: every call
// answers with an error within a second (the locked keyring: within its
// deadline, while other calls are answered at once), and the program goes on
// answering afterwards.
import { execFileSync, spawn } from 'node:child_process';
import { existsSync, lstatSync, mkdtempSync, readFileSync, rmSync, symlinkSync, truncateSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { remote } from 'webdriverio';

/** One call through the page's own invoke, timed in the page. */
function timedInvoke(app, cmd, args) {
  return app.executeAsync(
    (cmd, args, done) => {
      const started = performance.now();
      let call;
      try {
        call = window.__velmoraBridge.invoke(cmd, args);
      } catch (e) {
        call = Promise.reject(String(e));
      }
      call.then(
        (value) => done({ ok: true, value: typeof value === 'string' ? value.slice(0, 200) : value, ms: performance.now() - started }),
        (failure) => done({ ok: false, failure: String(failure).slice(0, 300), ms: performance.now() - started }),
      );
    },
    cmd,
    args,
  );
}

/** An emit whose payload nests `depth` arrays, through the page's invoke (the bridge writes it). */
function deepEmit(app, depth) {
  return app.executeAsync((depth, done) => {
    let payload = [];
    for (let i = 1; i < depth; i++) payload = [payload];
    const started = performance.now();
    window.__velmoraBridge.invoke('plugin:event|emit', { event: 'velmora://deep', payload }).then(
      () => done({ ok: true, ms: performance.now() - started }),
      (failure) => done({ ok: false, failure: String(failure).slice(0, 300), ms: performance.now() - started }),
    );
  }, depth);
}

/**
 * The same body written as text, so that no engine limit stops it on the way: the page cannot hand
 * such a body the invoke key (the key never leaves the bridge), so the host answers it as a stranger's.
 */
function deepRawEmit(app, depth) {
  return app.executeAsync((depth, done) => {
    const body = '{"event":"velmora://deep","payload":' + '['.repeat(depth) + ']'.repeat(depth) + '}';
    const started = performance.now();
    fetch('ipc://localhost/' + encodeURIComponent('plugin:event|emit'), { method: 'POST', body }).then(
      (r) => r.text().then((text) => done({ status: r.status, text, ms: performance.now() - started })),
      (e) => done({ error: String(e), ms: performance.now() - started }),
    );
  }, depth);
}

async function stillAnswering(app, assertEqual, after) {
  const home = await timedInvoke(app, 'home_dir_cmd', {});
  assertEqual([home.ok, home.value], [true, process.env.HOME], `still answering after ${after}`);
}

export const tests = [
  {
    name: 'hostile arguments: nesting, FIFOs, devices, huge files, NUL in paths, saves onto FIFOs',
    async run({ openApp, assert, assertEqual }) {
      const dir = mkdtempSync(join(tmpdir(), 'velmora-hostile-'));
      const app = await openApp();
      try {
        const fifo = join(dir, 'pipe.md');
        execFileSync('mkfifo', [fifo]);
        symlinkSync(fifo, join(dir, 'link.md'));
        const huge = join(dir, 'huge.md');
        writeFileSync(huge, '');
        truncateSync(huge, 5 * 1024 ** 3);
        writeFileSync(join(dir, 'plain.md'), 'plain');

        // As deep as the page can write: the host names its limit.
        for (const depth of [513, 1000, 5000]) {
          const r = await deepEmit(app, depth);
          assertEqual(
            [r.ok, r.failure],
            [false, 'invalid args `` for command `plugin:event|emit`: the argument object is nested deeper than 512 levels'],
            `depth ${depth} through invoke`,
          );
          assert(r.ms < 1000, `depth ${depth} answered within a second (${Math.round(r.ms)} ms)`);
          await stillAnswering(app, assertEqual, `depth ${depth}`);
        }
        const fine = await deepEmit(app, 500);
        assert(fine.ok, 'a payload within the limit is delivered');
        // Deeper than any engine writes: refused whole, before anything reads the value.
        for (const depth of [1000, 100000, 1000000]) {
          const r = await deepRawEmit(app, depth);
          assertEqual([r.status, r.text], [400, '"Command plugin:event|emit not allowed by ACL"'], `raw depth ${depth}`);
          assert(r.ms < 1000, `raw depth ${depth} answered within a second (${Math.round(r.ms)} ms)`);
          await stillAnswering(app, assertEqual, `raw depth ${depth}`);
        }

        const cases = [
          ['read a FIFO', 'read_text_file_cmd', { path: fifo }, `读取 ${fifo} 失败：不是普通文件`],
          ['read /dev/zero', 'read_text_file_cmd', { path: '/dev/zero' }, '读取 /dev/zero 失败：不是普通文件'],
          ['read a 5 GB sparse file', 'read_text_file_cmd', { path: huge }, `读取 ${huge} 失败：文件超过 512 MiB，无法读入`],
          ['read with NUL in the path', 'read_text_file_cmd', { path: `${dir}/plain.md\u0000.md` },
            `读取 ${dir}/plain.md\u0000.md 失败：路径里有空字符`],
          ['save onto a FIFO', 'write_text_file_cmd', { path: fifo, content: 'x' }, `保存 ${fifo} 失败：不是普通文件`],
          ['save onto a link to a FIFO', 'write_text_file_cmd', { path: join(dir, 'link.md'), content: 'x' },
            `保存 ${join(dir, 'link.md')} 失败：不是普通文件`],
          ['save with NUL in the path', 'write_text_file_cmd', { path: `${dir}/plain.md\u0000x`, content: 'x' },
            `保存 ${dir}/plain.md\u0000x 失败：路径里有空字符`],
        ];
        for (const [what, cmd, args, want] of cases) {
          const r = await timedInvoke(app, cmd, args);
          assertEqual([r.ok, r.failure], [false, want], what);
          assert(r.ms < 1000, `${what}: answered within a second (${Math.round(r.ms)} ms)`);
          await stillAnswering(app, assertEqual, what);
        }
        // Bytes sent raw take the same checks: arguments in the header, the write's own refusals.
        const raw = (args, body, depth = 0, cmd = 'write_binary_file_cmd') =>
          app.executeAsync((args, body, depth, cmd, done) => {
            if (depth > 0) {
              let nested = [];
              for (let i = 1; i < depth; i++) nested = [nested];
              args = { ...args, nested };
            }
            const options = body === null ? undefined : { body: body === 'text' ? 'not bytes' : new Uint8Array(body) };
            window.__velmoraBridge.invoke(cmd, args, options).then(
              () => done({ ok: true }),
              (failure) => done({ ok: false, failure: String(failure).slice(0, 300) }),
            );
          }, args, body, depth, cmd);
        const png = join(dir, 'pixels.png');
        const rawCases = [
          ['raw bytes onto a FIFO', () => raw({ path: fifo }, [1, 2]), `保存 ${fifo} 失败：不是普通文件`],
          ['raw bytes with NUL in the path', () => raw({ path: `${dir}/plain.md\u0000x` }, [1]), `保存 ${dir}/plain.md\u0000x 失败：路径里有空字符`],
          ['raw bytes with deep arguments', () => raw({ path: join(dir, 'deep.bin') }, [1], 600),
            'invalid args `` for command `write_binary_file_cmd`: the argument object is nested deeper than 512 levels'],
          ['a raw body that is not bytes', () => raw({ path: join(dir, 'text.bin') }, 'text'), 'the raw body is not binary'],
          ['pixels that do not fill the size', () => raw({ path: png, width: 2, height: 2 }, [1, 2, 3, 4], 0, 'write_png_file_cmd'),
            '像素数据和尺寸对不上：2 × 2 要 16 字节，收到 4'],
          ['pixels without a body', () => raw({ path: png, width: 1, height: 1 }, null, 0, 'write_png_file_cmd'),
            'PNG 的像素要作为请求正文发送'],
          ['a zero size', () => raw({ path: png, width: 0, height: 1 }, [], 0, 'write_png_file_cmd'), '图片尺寸不对：0 × 1'],
          ['pixels onto a FIFO', () => raw({ path: fifo, width: 1, height: 1 }, [1, 2, 3, 255], 0, 'write_png_file_cmd'),
            `保存 ${fifo} 失败：不是普通文件`],
        ];
        for (const [what, call, want] of rawCases) {
          const r = await call();
          assertEqual([r.ok, r.failure], [false, want], what);
          await stillAnswering(app, assertEqual, what);
        }
        assert(!existsSync(join(dir, 'deep.bin')) && !existsSync(join(dir, 'text.bin')) && !existsSync(png), 'refused raw writes wrote nothing');
        assert(lstatSync(fifo).isFIFO() && lstatSync(join(dir, 'link.md')).isSymbolicLink(), 'nothing was replaced');
        assertEqual(readFileSync(join(dir, 'plain.md'), 'utf8'), 'plain', 'the file before the NUL is untouched');

        const asset = await app.executeAsync((path, done) => {
          fetch(window.__VELMORA_IPC__.convertFileSrc(path)).then(
            (r) => done(r.status),
            (e) => done(String(e)),
          );
        }, `${dir}/plain.md\u0000.png`);
        assertEqual(asset, 400, 'the asset protocol refuses a NUL in the path');
      } finally {
        await app.deleteSession();
        rmSync(dir, { recursive: true, force: true });
      }
    },
  },
  {
    name: 'the top frame stays on the app, and a replaced fetch never sees the invoke key',
    async run({ openApp, assert, assertEqual }) {
      const app = await openApp();
      try {
        const seen = await app.executeAsync((done) => {
          const original = window.fetch;
          const calls = [];
          window.fetch = (url, init) => {
            calls.push(JSON.stringify([url, init]));
            return original(url, init);
          };
          window.__velmoraBridge.invoke('home_dir_cmd', {}).then(
            (home) => done({ home, calls }),
            (e) => done({ error: String(e), calls }),
          );
        });
        assertEqual([seen.home, seen.calls], [process.env.HOME, []], 'the bridge used its own fetch');

        for (const target of ['about:blank', 'about:srcdoc', 'ABOUT:BLANK', 'data:text/html,<p>x</p>', 'blob']) {
          await app.execute((target) => {
            const url = target === 'blob' ? URL.createObjectURL(new Blob(['<p>b</p>'], { type: 'text/html' })) : target;
            setTimeout(() => (location.href = url), 0);
          }, target);
          await sleep(700);
          let where;
          // A load that slipped through is put back: give it a moment.
          for (let i = 0; i < 20; i++) {
            where = await app.execute(() => location.href).catch(() => 'unreachable');
            if (where.startsWith('velmora://app')) break;
            await sleep(250);
          }
          assert(where.startsWith('velmora://app'), `after ${target} the top frame shows the app (${where})`);
          await app.waitUntil(async () => app.execute(() => Boolean(window.__velmoraBridge)), { timeout: 10000 });
          await stillAnswering(app, assertEqual, target);
        }
      } finally {
        await app.deleteSession();
      }
    },
  },
  {
    name: 'a keyring that never answers: the secret call errs at its deadline while other calls are answered at once',
    async run({ binary, freePort, assert, assertEqual }) {
      const dir = mkdtempSync(join(tmpdir(), 'velmora-keyring-'));
      const busPath = join(dir, 'bus');
      writeFileSync(
        join(dir, 'bus.conf'),
        `<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig><type>session</type><listen>unix:path=${busPath}</listen><auth>EXTERNAL</auth>
<policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/></policy>
</busconfig>`,
      );
      const children = [];
      const env = { ...process.env, DBUS_SESSION_BUS_ADDRESS: `unix:path=${busPath}` };
      let app;
      try {
        children.push(spawn('dbus-daemon', ['--nofork', `--config-file=${join(dir, 'bus.conf')}`], { stdio: 'ignore' }));
        const keyringEnv = { ...env, XDG_DATA_HOME: join(dir, 'data'), XDG_RUNTIME_DIR: dir };
        let keyring;
        for (let i = 0; i < 100 && !keyring; i++) {
          await sleep(50);
          try {
            lstatSync(busPath);
            keyring = spawn('gnome-keyring-daemon', ['--foreground', '--components=secrets'], { env: keyringEnv, stdio: 'ignore' });
          } catch {
            /* the bus is not up yet */
          }
        }
        assert(keyring, 'the private bus came up');
        children.push(keyring);
        const owned = () => {
          try {
            return execFileSync('gdbus', ['call', '--session', '--dest', 'org.freedesktop.DBus', '--object-path',
              '/org/freedesktop/DBus', '--method', 'org.freedesktop.DBus.NameHasOwner', 'org.freedesktop.secrets'],
            { env, encoding: 'utf8' }).includes('true');
          } catch {
            return false;
          }
        };
        for (let i = 0; i < 100 && !owned(); i++) await sleep(50);
        assert(owned(), 'the keyring owns the Secret Service name');
        // Stopped, it holds every call as an unlock prompt nobody answers would.
        process.kill(keyring.pid, 'SIGSTOP');

        const port = await freePort();
        const driver = spawn('WebKitWebDriver', [`--port=${port}`], { env, stdio: ['ignore', 'ignore', 'inherit'] });
        children.push(driver);
        for (let i = 0; i < 100; i++) {
          try {
            if ((await fetch(`http://127.0.0.1:${port}/status`)).ok) break;
          } catch {
            /* not up yet */
          }
          await sleep(50);
        }
        app = await remote({
          hostname: '127.0.0.1', port, path: '/', logLevel: 'error', connectionRetryCount: 0,
          capabilities: { 'wdio:enforceWebDriverClassic': true, 'webkitgtk:browserOptions': { binary, args: ['--automation'] } },
        });
        await app.waitUntil(async () => (await app.execute(() => document.readyState)) === 'complete', { timeout: 10000 });

        const result = await app.executeAsync((done) => {
          const ipc = window.__velmoraBridge;
          const t0 = performance.now();
          const secret = ipc.invoke('read_secret_cmd', { name: 'chat-key' }).then(
            (v) => ({ ok: true, v, ms: performance.now() - t0 }),
            (e) => ({ ok: false, e: String(e), ms: performance.now() - t0 }),
          );
          const others = [];
          const tick = async () => {
            for (let i = 0; i < 5; i++) {
              const t = performance.now();
              await ipc.invoke('home_dir_cmd', {});
              others.push(performance.now() - t);
              await new Promise((r) => setTimeout(r, 400));
            }
          };
          Promise.all([secret, tick()]).then(([s]) => done({ secret: s, others }));
        });
        assertEqual([result.secret.ok, result.secret.e], [false, '读取密钥失败：系统密钥服务没有及时响应'], 'the secret call');
        // Its own 10 s deadline; a call the page made at start may stand before it in line.
        assert(result.secret.ms >= 9000 && result.secret.ms < 25000, `answered at the deadline (${Math.round(result.secret.ms)} ms)`);
        assert(Math.max(...result.others) < 1000, `other calls answered at once meanwhile (${result.others.map(Math.round)} ms)`);
        const home = await app.execute(() => window.__velmoraBridge.invoke('home_dir_cmd', {}));
        assertEqual(home, process.env.HOME, 'still answering afterwards');
      } finally {
        await app?.deleteSession().catch(() => {});
        for (const c of children.reverse()) {
          try {
            process.kill(c.pid, 'SIGCONT');
          } catch {
            /* gone */
          }
          c.kill();
        }
        rmSync(dir, { recursive: true, force: true });
      }
    },
  },
];
