// The host adapter and the framework services it calls, in the real window:
// title, clipboard, files through dialogs (answered by the test double of test
// builds), reveal in the file manager, asset fetches, dropped files, grants,
// and local storage across a restart.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { isDeepStrictEqual } from 'node:util';
import { dragFromSourceTo, gtkHelper, startHelper } from './gtk_helper_support.mjs';
import { imageMagick } from './harness.mjs';

const work = mkdtempSync(join(tmpdir(), 'velmora-host-adapter-'));

/** Runs a member of the page's own automation surface and returns {ok, value} or {ok: false, failure}. */
async function page(app, path, ...args) {
  return app.executeAsync(
    (path, args, done) => {
      const api = window.__velmoraAutomation;
      if (!api) return done({ ok: false, failure: 'no automation surface' });
      const parts = path.split('.');
      const fn = parts.reduce((o, k) => o?.[k], api);
      const owner = parts.slice(0, -1).reduce((o, k) => o?.[k], api);
      const toWire = (v) => (v instanceof Uint8Array ? Array.from(v) : v);
      const fromWire = (v) =>
        v && v.$bytes ? new Uint8Array(v.$bytes) : v && v.$pixels ? { ...v.$pixels, rgba: new Uint8ClampedArray(v.$pixels.rgba) } : v;
      Promise.resolve()
        .then(() => fn.apply(owner, args.map(fromWire)))
        .then(
          (value) => done({ ok: true, value: toWire(value) ?? null }),
          (e) => done({ ok: false, failure: e instanceof Error ? `Error: ${e.message}` : String(e) }),
        );
    },
    path,
    args,
  );
}

// Records from the host come with their keys in another order.
function assertSame(actual, expected, message) {
  if (!isDeepStrictEqual(actual, expected))
    throw new Error(`${message}: expected ${JSON.stringify(expected)}, got ${JSON.stringify(actual)}`);
}

async function waitFor(check, what, timeout = 5000) {
  const end = Date.now() + timeout;
  for (;;) {
    const v = await check();
    if (v) return v;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(100);
  }
}

// The test double of test builds reads its answers from here.
const doubleFile = () => join(process.env.XDG_RUNTIME_DIR, 'velmora-dialog-double.json');

function scriptDialogs(answers) {
  rmSync(doubleFile() + '.log', { force: true });
  writeFileSync(doubleFile(), JSON.stringify(answers));
}

function dialogLog() {
  const f = doubleFile() + '.log';
  if (!existsSync(f)) return [];
  return readFileSync(f, 'utf8').trim().split('\n').filter(Boolean).map((l) => JSON.parse(l));
}

export const tests = [
  {
    name: 'the page sets the window title; granted window calls work, ungranted ones are refused',
    async run({ openApp, assert, assertEqual, windowInfo, hostInvoke, productWindowTitle }) {
      const app = await openApp();
      try {
        assertEqual(await app.execute(() => navigator.webdriver), true, 'driven page');
        // The page's own title comes first (the root component sets it once it has rendered); only then is it replaced.
        await waitFor(() => windowInfo(/ — Vel Velmora v2\.1\.1$/), 'the title the page sets for its document');
        await waitFor(() => windowInfo(productWindowTitle), 'the start title');
        await page(app, 'setWindowTitle', 'h5 title from the page');
        await waitFor(() => windowInfo('h5 title from the page'), 'the window title set by the page');
        assertEqual(await hostInvoke(app, 'plugin:window|title', { label: 'main' }), { ok: true, value: 'h5 title from the page' }, 'title');
        const scale = await hostInvoke(app, 'plugin:window|scale_factor', { label: 'main' });
        assert(scale.ok && scale.value >= 1, `scale factor ${JSON.stringify(scale)}`);
        for (const cmd of [
          'plugin:clipboard-manager|read_image',
          'plugin:clipboard-manager|write_image',
          'plugin:clipboard-manager|clear',
          'plugin:window|minimize',
          'plugin:window|close',
          'plugin:opener|open_path',
        ]) {
          assertEqual(await hostInvoke(app, cmd, {}), { ok: false, failure: `Command ${cmd} not allowed by ACL` }, cmd);
        }
        // The HTML copies' flavour is granted: admitted, it checks its arguments.
        assertEqual(
          await hostInvoke(app, 'plugin:clipboard-manager|write_html', { html: 7, text: '' }),
          { ok: false, failure: 'invalid args `html` for command `plugin:clipboard-manager|write_html`: invalid type: integer `7`, expected a string' },
          'write_html admitted',
        );
        assertEqual(
          await hostInvoke(app, 'plugin:opener|open_url', { url: 'file:///etc/passwd' }),
          { ok: false, failure: 'Not allowed to open url file:///etc/passwd' },
          'open_url outside the scope',
        );
        const temp = await hostInvoke(app, 'plugin:path|resolve_directory', { directory: 12 });
        assert(temp.ok && temp.value.startsWith('/'), `temporary folder ${JSON.stringify(temp)}`);
      } finally {
        await app.deleteSession();
      }
    },
  },
  {
    name: 'clipboard text goes both ways between the page and another program',
    async run({ openApp, assertEqual }) {
      const app = await openApp();
      try {
        const text = '剪贴板 h5 · ' + Date.now();
        assertEqual(await page(app, 'hostAdapter.copyText', text), { ok: true, value: null }, 'copyText');
        assertEqual(execFileSync(gtkHelper(), ['clip-get'], { encoding: 'utf8' }), text, 'read by another program');
        const owner = await startHelper(['clip-set', 'from the test ✓']);
        try {
          assertEqual(await page(app, 'hostAdapter.readClipboardText'), { ok: true, value: 'from the test ✓' }, 'read by the page');
        } finally {
          owner.stop();
        }
      } finally {
        await app.deleteSession();
      }
    },
  },
  {
    name: 'files written, opened and saved through the adapter, dialogs answered by the test double',
    async run({ openApp, assert, assertEqual }) {
      const dir = join(work, 'docs');
      mkdirSync(dir, { recursive: true });
      const app = await openApp();
      try {
        const direct = join(dir, '直接.md');
        assertEqual(await page(app, 'hostAdapter.writeFile', direct, '# 直接\n'), { ok: true, value: null }, 'writeFile');
        assertEqual(readFileSync(direct, 'utf8'), '# 直接\n', 'written content');

        const chosen = join(dir, 'saved as.md');
        const png = join(dir, 'shot.png');
        scriptDialogs({
          save: [chosen, null, png],
          open: [direct],
          message: ['Ok', 'Cancel', { reject: 'no display' }],
        });
        const first = await page(app, 'hostAdapter.saveFileAs', join(dir, 'draft.md'), '另存为的内容');
        if (!first.ok && dialogLog().length === 0) throw new Error('no dialog double: build with VELMORA_TEST_DOUBLES=ON');
        assertEqual(first, { ok: true, value: chosen }, 'saveFileAs answers the chosen path');
        assertEqual(readFileSync(chosen, 'utf8'), '另存为的内容', 'saved content');
        assertEqual(await page(app, 'hostAdapter.saveFileAs', 'x.md', 'never'), { ok: true, value: null }, 'cancelled save');
        const bytes = [137, 80, 78, 71, 0, 255, 1];
        assertEqual(await page(app, 'hostAdapter.savePngAs', 'shot.png', { $bytes: bytes }), { ok: true, value: png }, 'savePngAs');
        assertEqual([...readFileSync(png)], bytes, 'binary content');
        assertEqual(await page(app, 'hostAdapter.openFile'), { ok: true, value: { path: direct, content: '# 直接\n' } }, 'openFile');
        assertEqual(await page(app, 'confirmDialog', '确定吗？'), { ok: true, value: true }, 'Ok');
        assertEqual(await page(app, 'confirmDialog', '确定吗？'), { ok: true, value: false }, 'Cancel');
        assertEqual(await page(app, 'confirmDialog', '确定吗？'), { ok: true, value: false }, 'a failing box');

        const log = dialogLog();
        assertEqual(log.map((l) => l.command), ['save', 'save', 'save', 'open', 'message', 'message', 'message'], 'dialog calls');
        assertSame(log[0].args, {
          options: { defaultPath: join(dir, 'draft.md'), filters: [{ name: 'Markdown', extensions: ['md', 'markdown'] }] },
        }, 'save dialog arguments');
        assertSame(log[2].args.options.filters, [{ name: 'PNG 图片', extensions: ['png'] }], 'png filter');
        assertSame(log[3].args, { options: { multiple: false, filters: [{ name: 'Markdown', extensions: ['md', 'markdown'] }] } }, 'open');
        assertSame(log[4].args, { message: '确定吗？', title: 'Vel Velmora', kind: 'warning', buttons: 'OkCancel' }, 'message');

        const latin1 = join(dir, 'latin1.md');
        writeFileSync(latin1, Buffer.from([0x63, 0x61, 0x66, 0xe9]));
        scriptDialogs({ open: [latin1] });
        assertEqual(await page(app, 'hostAdapter.openFile'), { ok: false, failure: `Error: 不是可读的 UTF-8 文本文件：${latin1}` }, 'non-UTF-8');
        assert(!existsSync(join(dir, 'x.md')), 'nothing written on cancel');

        // A blob, and bytes of the size of a long image, go to the host as the request body as they are;
        // the path rides in a header, so a name outside ASCII must arrive whole.
        const blobPath = join(dir, '长图 #1 %20.png');
        const large = join(dir, 'large.png');
        scriptDialogs({ save: [blobPath, large] });
        const sent = await app.executeAsync((done) => {
          const api = window.__velmoraAutomation;
          const big = new Uint8Array(8_000_000);
          for (let i = 0; i < big.length; i += 65536) crypto.getRandomValues(big.subarray(i, Math.min(big.length, i + 65536)));
          let sum = 0;
          for (let i = 0; i < big.length; i += 4099) sum = (sum * 31 + big[i]) >>> 0;
          api.hostAdapter
            .saveImageAs('x.png', new Blob([new Uint8Array([0, 1, 254, 255])], { type: 'image/png' }))
            .then((first) => api.hostAdapter.savePngAs('y.png', big).then((second) => done({ first, second, sum })))
            .catch((e) => done({ failure: String(e) }));
        });
        assertEqual([sent.first, sent.second], [blobPath, large], 'blob and large saves answer their paths');
        assertEqual([...readFileSync(blobPath)], [0, 1, 254, 255], 'blob content');
        const written = readFileSync(large);
        let sum = 0;
        for (let i = 0; i < written.length; i += 4099) sum = (sum * 31 + written[i]) >>> 0;
        assertEqual([written.length, sum], [8_000_000, sent.sum], 'large content');

        // Pixels are encoded by the host; another program reads them back exactly, alpha included.
        const pixelsPath = join(dir, 'pixels.png');
        scriptDialogs({ save: [pixelsPath] });
        const rgba = [255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 10, 20, 30, 0, 200, 100, 50, 128, 255, 255, 255, 255];
        const saved = await page(app, 'hostAdapter.savePngAs', 'p.png', { $pixels: { width: 3, height: 2, rgba } });
        assertEqual(saved, { ok: true, value: pixelsPath }, 'pixels saved');
        const read = execFileSync(imageMagick, [pixelsPath, '-depth', '8', 'rgba:-']);
        assertEqual([...read], rgba, 'pixels read back');

        // A long opaque picture goes as R, G, B in several bands at once; the file holds every row, in order.
        const longPath = join(dir, 'long.png');
        scriptDialogs({ save: [longPath] });
        const [w, h] = [1000, 14000];
        const long = await app.executeAsync((w, h, done) => {
          const rgba = new Uint8ClampedArray(w * h * 4);
          // Each row its own colour: a band out of place or lost shows.
          for (let y = 0, i = 0; y < h; y++)
            for (let x = 0; x < w; x++, i += 4) {
              rgba[i] = y & 255;
              rgba[i + 1] = (y >> 8) & 255;
              rgba[i + 2] = x & 255;
              rgba[i + 3] = 255;
            }
          window.__velmoraAutomation.hostAdapter
            .savePngAs('long.png', { width: w, height: h, rgba })
            .then((path) => done({ path }), (e) => done({ failure: String(e) }));
        }, w, h);
        assertEqual(long, { path: longPath }, 'long picture saved');
        assertEqual(execFileSync('identify', ['-format', '%w %h %[channels]', longPath], { encoding: 'utf8' }), `${w} ${h} srgb`, 'its size, without alpha');
        const rgb = execFileSync(imageMagick, [longPath, '-depth', '8', 'rgb:-'], { maxBuffer: 64 << 20 });
        let wrong = 0;
        for (let y = 0; y < h; y++)
          for (const x of [0, 499, w - 1]) {
            const at = (y * w + x) * 3;
            if (rgb[at] !== (y & 255) || rgb[at + 1] !== ((y >> 8) & 255) || rgb[at + 2] !== (x & 255)) wrong++;
          }
        assertEqual([rgb.length, wrong], [w * h * 3, 0], 'every row read back in its place');
      } finally {
        rmSync(doubleFile(), { force: true });
        rmSync(doubleFile() + '.log', { force: true });
        await app.deleteSession();
      }
    },
  },
  {
    name: 'reveal in folder asks the file manager over D-Bus; a missing path answers false',
    async run({ openApp, assertEqual }) {
      const file = join(work, 'reveal me.md');
      writeFileSync(file, 'x');
      const fm = await startHelper(['file-manager']);
      const app = await openApp();
      try {
        assertEqual(await page(app, 'hostAdapter.revealInFolder', file), { ok: true, value: true }, 'reveal');
        await waitFor(() => fm.lines.length > 1, 'the file manager call');
        assertEqual(fm.lines.slice(1), [`file://${encodeURI(file)}`], 'item shown');
        assertEqual(await page(app, 'hostAdapter.revealInFolder', join(work, 'missing.md')), { ok: true, value: false }, 'missing');
        assertEqual(await page(app, 'hostAdapter.revealInFolder', '   '), { ok: true, value: false }, 'blank');
      } finally {
        fm.stop();
        await app.deleteSession();
      }
    },
  },
  {
    name: 'a page fetch of an asset address gets status, type and length; a missing file is a 404',
    async run({ openApp, assertEqual }) {
      const dir = join(work, 'assets dir');
      mkdirSync(dir, { recursive: true });
      const png = join(dir, '图 1.png');
      const bytes = Buffer.from('89504e470d0a1a0a0000000d49484452000000010000000108060000001f15c4890000000d4944415478da63f8cfc0f01f0005000201a5f6c1e60000000049454e44ae426082', 'hex');
      writeFileSync(png, bytes);
      const app = await openApp();
      try {
        const probe = (p) =>
          app.executeAsync((p, done) => {
            const url = window.__velmoraAutomation.hostAdapter.resolveAsset(p);
            fetch(url)
              .then(async (r) => done({
                status: r.status,
                type: r.headers.get('content-type'),
                length: r.headers.get('content-length'),
                bytes: r.ok ? Array.from(new Uint8Array(await r.arrayBuffer())) : null,
              }))
              .catch((e) => done({ error: String(e) }));
          }, p);
        const expected = { status: 200, type: 'image/png', length: String(bytes.length), bytes: [...bytes] };
        assertSame(await probe(png), expected, 'POSIX path');
        assertSame(await probe(`file://${encodeURI(png)}`), expected, 'file address');
        const missing = await probe(join(dir, 'missing.png'));
        assertEqual([missing.status, missing.bytes], [404, null], 'missing file');
      } finally {
        await app.deleteSession();
      }
    },
  },
  {
    name: 'a file dragged from another program arrives as enter, over and drop events with its path',
    async run({ openApp, assert, assertEqual, windowInfo, productWindowTitle }) {
      const file = join(work, 'dropped image.png');
      writeFileSync(file, 'not really a png');
      const app = await openApp();
      let source;
      try {
        await app.executeAsync((done) => {
          const ipc = window.__velmoraBridge;
          window.__dragLog = [];
          const events = ['fw://drag-enter', 'fw://drag-over', 'fw://drag-drop', 'fw://drag-leave'];
          Promise.all(events.map((event) => {
            const handler = ipc.transformCallback((e) => window.__dragLog.push({ event: e.event, payload: e.payload }));
            return ipc.invoke('plugin:event|listen', { event, target: { kind: 'Webview', label: 'main' }, handler });
          })).then(() => done(true));
        });
        const win = await waitFor(() => windowInfo(productWindowTitle), 'the app window');
        source = await startHelper(['drag-source', file]);
        await sleep(300);
        const tx = win.x + 305, ty = win.y + 205;
        dragFromSourceTo(tx, ty);
        const log = await waitFor(async () => {
          const l = await app.execute(() => window.__dragLog);
          return l.some((e) => e.event === 'fw://drag-drop') ? l : null;
        }, 'the drop event');
        const kinds = log.map((e) => e.event.slice('fw://drag-'.length));
        assertEqual(kinds[0], 'enter', 'first event');
        assert(kinds.includes('over'), `over events (${kinds.join(',')})`);
        assertEqual(kinds.at(-1), 'drop', 'last event');
        assert(!kinds.includes('leave'), 'no leave around a drop');
        const drop = log.at(-1).payload;
        assertEqual(drop.paths, [file], 'dropped path');
        assertEqual(log[0].payload.paths, [file], 'path on enter');
        const scale = 1;
        assertEqual(drop.position, { x: (tx - win.x) * scale, y: (ty - win.y) * scale }, 'physical position in the view');
      } finally {
        source?.stop();
        await app.deleteSession();
      }
    },
  },
  {
    name: 'local storage survives a restart of the program; the per-origin quota is measured',
    async run({ openApp, quitApp, assert, assertEqual }) {
      const value = { n: 1, text: '草稿 ✓', list: [1, 2, 3] };
      let app = await openApp();
      let quota;
      try {
        assertEqual(await page(app, 'storage.storageSetJson', 'velmora-e2e-probe', value), { ok: true, value: true }, 'write');
        quota = await app.execute(() => {
          // The largest single value (in UTF-16 code units) the origin still
          // accepts, and what keys and values already held.
          let used = 0;
          for (let i = 0; i < localStorage.length; i++) {
            const k = localStorage.key(i);
            used += k.length + (localStorage.getItem(k) ?? '').length;
          }
          const key = 'q';
          const largest = (unit) => {
            let lo = 0, hi = 64 * 1024 * 1024;
            while (lo < hi) {
              const mid = Math.ceil((lo + hi) / 2);
              try {
                localStorage.setItem(key, unit.repeat(mid));
                lo = mid;
              } catch {
                hi = mid - 1;
              }
            }
            localStorage.removeItem(key);
            return lo;
          };
          const value = largest('a');
          return { value, total: used + key.length + value, cjk: largest('草') };
        });
      } finally {
        // Closed as the window closes: the burst's last writes (the probe key's removal among them) are on
        // disk before the next start reads.
        await quitApp(app);
      }
      console.log(`     local storage per origin: ${quota.total} characters of keys and values (largest single value: ${quota.value} Latin-1 characters, ${quota.cjk} Chinese characters)`);
      assert(quota.value >= 1024 * 1024, `room for at least 1 Mi units (${quota.value})`);
      app = await openApp();
      try {
        assertEqual(await page(app, 'storage.storageGetJson', 'velmora-e2e-probe', null), { ok: true, value }, 'read after restart');
        const origin = await app.execute(() => location.origin);
        assertEqual(origin, 'velmora://app', 'origin');
      } finally {
        await app.execute(() => localStorage.removeItem('velmora-e2e-probe'));
        await quitApp(app);
      }
      assert(existsSync(join(process.env.XDG_DATA_HOME, 'com.korvelle')), 'a profile under the XDG data home');
    },
  },
  {
    // The engine counts a value at one byte a character only while it holds the text in 8 bits: an escaped text
    // built from slices of a text with Chinese in it stays in 16 bits however plain its characters are.
    name: 'a compact JSON write of a large record with Chinese titles fits where its plain text would not',
    async run({ openApp, assert, assertEqual }) {
      const app = await openApp();
      try {
        const outcome = await app.execute(() => {
          const storage = window.__velmoraAutomation.storage;
          // Earlier sessions of this profile may have left values behind (a quota probe's largest value was
          // seen left): the test needs the whole quota.
          localStorage.clear();
          const room = 5 * 1024 * 1024;
          // A record is about 57 characters escaped, 56 plain: sized to fill 80 % of the room at one
          // byte a character, so at two bytes it would need 1.6 times the room.
          const records = Math.floor((0.8 * room) / 57);
          const value = Array.from({ length: records }, (_, i) => ({ id: `image-${String(i).padStart(5, '0')}`, title: i % 10 === 0 ? '产品图' : 'café', pad: 'abcdefghijk' }));
          const key = 'velmora-e2e-compact';
          const plain = storage.storageSetJson(key, value, { report: false });
          const compact = storage.storageSetJson(key, value, { compact: true, report: false });
          const text = localStorage.getItem(key) ?? '';
          const readBack = JSON.stringify(storage.storageGetJson(key, null)) === JSON.stringify(value);
          localStorage.removeItem(key);
          return { room, plain, compact, length: text.length, readBack, escaped: !/[^\u0000-\u00ff]/.test(text) };
        });
        assertEqual(outcome.plain, false, 'the plain text is over the quota');
        assertEqual(outcome.compact, true, 'the compact text is written');
        assert(outcome.length > 0.75 * outcome.room && outcome.escaped, `escaped text stored (${outcome.length} characters)`);
        assert(outcome.readBack, 'reads back the same value');
      } finally {
        await app.deleteSession();
      }
    },
  },
];
