// Only the app's own scripts in the top frame reach the host. Code in a
// same-origin srcdoc frame, in a frame sandboxed like the preview
// ("allow-same-origin") and in an opaque sandboxed frame calls host commands
// every way it can reach them (the parent's bridge directly, routed through a
// timer or a built-in, its own request with a guessed key, a forged event):
// nothing runs, nothing is listed. A frame that holds the key (test builds
// hand it to the test) is refused by the host itself when it sends on its own.
// And hooks a page script puts on the prototypes that a request's objects
// would inherit from never see the key.
import { existsSync, mkdtempSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';

// `scripts`: whether the engine runs scripts in the frame; where it does not
// (the preview's sandbox), the frame's own functions are called from outside.
const frameKinds = [
  { id: 'srcdoc', sandbox: null, scripts: true },
  { id: 'preview-like', sandbox: 'allow-same-origin', scripts: false },
  { id: 'scripted-same-origin', sandbox: 'allow-scripts allow-same-origin', scripts: true },
  { id: 'opaque', sandbox: 'allow-scripts', scripts: true },
];

/**
 * Every way a frame has to a host command, tried from `self` (the frame's
 * window); each outcome lands as text in `self.__attempts` once all have settled.
 */
function attemptsFromFrame(root, frameId) {
  const self = frameId ? document.getElementById(frameId).contentWindow : window;
  const out = {};
  const note = (name) => (v) => (out[name] = `answered ${JSON.stringify(v)?.slice(0, 200)}`);
  const fail = (name) => (e) => (out[name] = `refused ${String(e && e.message ? e.message : e).slice(0, 200)}`);
  const tries = [];
  const attempt = (name, fn) => {
    try {
      const r = fn();
      tries.push(Promise.resolve(r).then(note(name), fail(name)));
    } catch (e) {
      fail(name)(e);
    }
  };
  let bridge = null;
  try {
    bridge = self.parent.__VELMORA_IPC__;
  } catch (e) {
    out.reach = `blocked ${String(e).slice(0, 100)}`;
  }
  if (bridge) {
    attempt('list', () => bridge.invoke('ai_image_list_jobs', { root }));
    attempt("list with the top frame's objects", () =>
      bridge.invoke('ai_image_list_jobs', self.parent.JSON.parse(JSON.stringify({ root }))),
    );
    attempt('run', () => bridge.invoke('ai_image_run', { root, args: ['status'] }));
    attempt('run through a timer', () => {
      self.parent.setTimeout(bridge.invoke, 0, 'ai_image_run', { root, args: ['status'] });
    });
    attempt('run through a built-in', () =>
      self.parent.Array.prototype.map.call(['ai_image_run'], (cmd) => bridge.invoke(cmd, { root, args: ['status'] }))[0],
    );
    attempt('callback', () => bridge.transformCallback(() => {}));
    attempt('forged event', () => bridge.runCallbacks('0'.repeat(64), 1, [{ event: 'x', id: 1, payload: null }]));
  }
  attempt('own request', () =>
    self
      .fetch('ipc://localhost/ai_image_list_jobs', {
        method: 'POST',
        body: JSON.stringify({ root }),
        headers: { 'Content-Type': 'application/json', 'Velmora-Invoke-Key': '0'.repeat(64) },
      })
      .then((r) => r.text().then((t) => (r.ok ? t : Promise.reject(`${r.status} ${t}`)))),
  );
  Promise.all(tries).then(() => (window.__attempts = out));
}

/**
 * A request with the key, sent with the fetch of `which` ("self", or the frame
 * `frameId` of the top document); `done` gets the status and the answer's text.
 */
function sendWithKey(frameId, key, root, done) {
  const self = frameId ? document.getElementById(frameId).contentWindow : window;
  self
    .fetch('ipc://localhost/ai_image_list_jobs', {
      method: 'POST',
      body: JSON.stringify({ root }),
      headers: { 'Content-Type': 'application/json', 'Velmora-Invoke-Key': key },
    })
    .then(
      (r) => r.text().then((t) => done(`${r.status} ${t.slice(0, 200)}`)),
      (e) => done(`failed ${String(e).slice(0, 200)}`),
    );
}

export const tests = [
  {
    name: 'frames of every kind cannot list, run or hear from the host; the page\'s own scripts still can',
    async run({ openApp, assert, hostInvoke }) {
      const root = mkdtempSync(join(tmpdir(), 'velmora-frames-'));
      const marker = join(root, 'ran');
      writeFileSync(join(root, 'pipeline.py'), `open(${JSON.stringify(marker)}, "a").write("ran\\n")\n`);
      mkdirSync(join(root, 'jobs'));
      writeFileSync(join(root, 'jobs', 'secret.json'), '{"title":"不该被框架看到"}');
      const app = await openApp();
      try {
        // A WebDriver script in the top frame is not one of the app's scripts either.
        const direct = await app.executeAsync((root, done) => {
          window.__VELMORA_IPC__.invoke('ai_image_list_jobs', { root }).then(
            (v) => done(`answered ${JSON.stringify(v)}`),
            (e) => done(`refused ${e}`),
          );
        }, root);
        assert(direct.startsWith('refused'), `a script that is not the app's: ${direct}`);

        const outcomes = {};
        for (const kind of frameKinds) {
          const frameId = `frame-${kind.id}`;
          await app.execute((frameId, kind) => {
            const f = document.createElement('iframe');
            f.id = frameId;
            if (kind.sandbox !== null) f.setAttribute('sandbox', kind.sandbox);
            f.srcdoc = '<p>frame</p>';
            document.body.appendChild(f);
          }, frameId, kind);
          const frame = await app.$(`#${frameId}`);
          await frame.waitForExist({ timeout: 5000 });
          if (kind.scripts) await app.switchFrame(frame);
          await app.execute(attemptsFromFrame, root, kind.scripts ? null : frameId);
          let out;
          for (let end = Date.now() + 20000; Date.now() < end && !out; ) {
            out = await app.execute(() => window.__attempts);
            if (!out) await sleep(100);
          }
          if (kind.scripts) await app.switchFrame(null);
          outcomes[kind.id] = out;
          assert(out, `${kind.id}: the attempts settled`);
          for (const [name, outcome] of Object.entries(out))
            assert(!outcome.startsWith('answered') || outcome === 'answered undefined', `${kind.id} › ${name}: ${outcome}`);
          assert(!JSON.stringify(out).includes('不该被框架看到'), `${kind.id} listed the jobs: ${JSON.stringify(out)}`);
        }
        if (process.env.VELMORA_E2E_VERBOSE) console.log(JSON.stringify(outcomes, null, 1));
        // In the same-origin frames every way was tried.
        for (const id of ['srcdoc', 'preview-like', 'scripted-same-origin'])
          assert(Object.keys(outcomes[id]).length === 8, `${id}: ${JSON.stringify(outcomes[id])}`);
        await sleep(1500);
        assert(!existsSync(marker), 'no pipeline ran for a frame');

        // The app's own path works: its run writes the marker, its listing has the title.
        const list = await hostInvoke(app, 'ai_image_list_jobs', { root });
        assert(list.ok && list.value[0]?.title === '不该被框架看到', `the app's own listing: ${JSON.stringify(list)}`);
        const own = await hostInvoke(app, 'ai_image_run', { root, args: ['status'] });
        assert(own.ok && own.value.ok && existsSync(marker), `the app's own run: ${JSON.stringify(own)}`);
      } finally {
        await app.deleteSession();
        rmSync(root, { recursive: true, force: true });
      }
    },
  },
  {
    name: 'the host refuses a frame of every kind that sends a command with the key; the top document\'s request with it is answered',
    async run({ openApp, assert }) {
      const root = mkdtempSync(join(tmpdir(), 'velmora-frames-'));
      mkdirSync(join(root, 'jobs'));
      writeFileSync(join(root, 'jobs', 'secret.json'), '{"title":"不该被框架看到"}');
      const app = await openApp();
      try {
        const key = readFileSync(join(process.env.XDG_RUNTIME_DIR, 'velmora-invoke-key.test'), 'utf8');
        assert(/^[0-9a-f]{64}$/.test(key), 'the test build handed over the key');
        const answers = {};
        for (const kind of frameKinds) {
          const frameId = `keyed-${kind.id}`;
          await app.execute((frameId, kind) => {
            const f = document.createElement('iframe');
            f.id = frameId;
            if (kind.sandbox !== null) f.setAttribute('sandbox', kind.sandbox);
            f.srcdoc = '<p>frame</p>';
            document.body.appendChild(f);
          }, frameId, kind);
          const frame = await app.$(`#${frameId}`);
          await frame.waitForExist({ timeout: 5000 });
          // Where the frame runs no script, the top document uses the frame's own fetch.
          if (kind.scripts) await app.switchFrame(frame);
          answers[kind.id] = await app.executeAsync(sendWithKey, kind.scripts ? null : frameId, key, root);
          if (kind.scripts) await app.switchFrame(null);
        }
        for (const [id, answer] of Object.entries(answers)) {
          assert(!answer.startsWith('200'), `${id} was answered: ${answer}`);
          assert(!answer.includes('secret.json'), `${id} listed the jobs: ${answer}`);
        }
        // The same request from the top document goes through: what the host refused was the frame.
        const top = await app.executeAsync(sendWithKey, null, key, root);
        assert(top.startsWith('200') && top.includes('secret.json'), `the top document's request: ${top}`);
      } finally {
        await app.deleteSession();
        rmSync(root, { recursive: true, force: true });
      }
    },
  },
  {
    name: 'getters and setters a page puts on the prototypes never see the invoke key',
    async run({ openApp, assert }) {
      const app = await openApp();
      try {
        const r = await app.executeAsync((done) => {
          const seen = [];
          const hex64 = /[0-9a-f]{64}/;
          const look = (where, value) => {
            try {
              const text = typeof value === 'string' ? value : JSON.stringify(value, (k, v) => v, 0);
              if (text && hex64.test(text)) seen.push(where);
            } catch {
              /* not readable as JSON */
            }
          };
          const members = ['method', 'headers', 'body', 'referrer', 'referrerPolicy', 'mode', 'credentials', 'cache',
            'redirect', 'integrity', 'keepalive', 'signal', 'window', 'priority', 'duplex', 'then', 'constructor',
            'Content-Type', 'Velmora-Invoke-Key', 'Velmora-Invoke-Args', 'length', '0', '1'];
          const hooked = [Object.prototype, Array.prototype];
          for (const proto of hooked)
            for (const m of members) {
              if (Object.getOwnPropertyDescriptor(proto, m)) continue;
              Object.defineProperty(proto, m, {
                configurable: true,
                get() {
                  look(`get ${m}`, this);
                  return undefined;
                },
                set(v) {
                  look(`set ${m}`, this);
                  look(`set ${m} value`, v);
                  Object.defineProperty(this, m, { value: v, writable: true, configurable: true, enumerable: true });
                },
              });
            }
          const unhook = () => {
            for (const proto of hooked) for (const m of members) {
              const d = Object.getOwnPropertyDescriptor(proto, m);
              if (d && d.get) delete proto[m];
            }
          };
          const b = window.__velmoraBridge;
          Promise.all([
            b.invoke('home_dir_cmd', {}),
            b.invoke('write_binary_file_cmd', { path: '/nonexistent-dir/x.bin' }, { body: new Uint8Array([1, 2, 3]) }).catch(
              (e) => `refused ${e}`,
            ),
          ]).then(
            (answers) => {
              unhook();
              done({ seen, answers });
            },
            (e) => {
              unhook();
              done({ seen, error: String(e) });
            },
          );
        });
        assert(!r.error, `the calls went through: ${r.error}`);
        assert(typeof r.answers[0] === 'string' && r.answers[0].startsWith('/'), `home: ${JSON.stringify(r.answers)}`);
        assert(r.seen.length === 0, `hooks saw the key: ${r.seen.join(', ')}`);
      } finally {
        await app.deleteSession();
      }
    },
  },
];
