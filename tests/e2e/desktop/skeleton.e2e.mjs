// The walking skeleton in the real window: configuration, page, bridge, policy.
export const tests = [
  {
    name: 'window from the configuration, page rendered, home folder through invoke',
    async run({ openApp, assert, assertEqual, windowInfo, hostInvoke, productWindowTitle }) {
      const app = await openApp();
      try {
        await app.waitUntil(async () => productWindowTitle.test(await app.execute(() => document.title)), {
          timeout: 5000,
          timeoutMsg: 'the page titles itself after the product',
        });
        const info = await windowInfo(productWindowTitle);
        assert(info, 'a window titled after the product exists');
        assertEqual([info.width, info.height], [1400, 900], 'window size');
        const root = await app.$('[data-testid="app-root"]');
        await root.waitForDisplayed({ timeout: 5000, timeoutMsg: 'the application frame renders' });
        const answer = await hostInvoke(app, 'home_dir_cmd');
        assertEqual(answer, { ok: true, value: process.env.HOME }, 'home_dir_cmd through invoke');
        const unknown = await hostInvoke(app, 'Home_dir_cmd');
        assertEqual(unknown, { ok: false, failure: 'Command Home_dir_cmd not found' }, 'unknown command');
        const ungranted = await hostInvoke(app, 'plugin:clipboard-manager|read_image');
        assertEqual(ungranted, { ok: false, failure: 'Command plugin:clipboard-manager|read_image not allowed by ACL' }, 'no grant');
      } finally {
        await app.deleteSession();
      }
    },
  },
  {
    name: 'policy in force: injected inline script does not run; calls without the key or from a frame are refused',
    async run({ openApp, assert, assertEqual }) {
      const app = await openApp();
      try {
        const inline = await app.executeAsync((done) => {
          const s = document.createElement('script');
          s.textContent = 'window.__inlineRan = true;';
          document.body.appendChild(s);
          setTimeout(() => done(window.__inlineRan === true), 200);
        });
        assertEqual(inline, false, 'inline script blocked by the policy');

        const noKey = await app.executeAsync((done) => {
          fetch('ipc://localhost/home_dir_cmd', { method: 'POST', body: '{}', headers: { 'Content-Type': 'application/json' } })
            .then((r) => r.text().then((t) => done({ status: r.status, body: t })))
            .catch((e) => done({ error: String(e) }));
        });
        assertEqual(noKey, { status: 400, body: '"Command home_dir_cmd not allowed by ACL"' }, 'call without the invoke key');

        const framed = await app.executeAsync((done) => {
          const f = document.createElement('iframe');
          f.setAttribute('sandbox', 'allow-scripts');
          f.srcdoc = `<p>frame</p>`;
          f.onload = () => {
            const w = f.contentWindow;
            let ipc = 'blocked';
            try {
              ipc = typeof w.__VELMORA_IPC__;
            } catch {
              ipc = 'blocked';
            }
            done({ ipc });
          };
          document.body.appendChild(f);
        });
        assert(framed.ipc === 'blocked' || framed.ipc === 'undefined', `no bridge in a frame (${framed.ipc})`);

        const sameOrigin = await app.executeAsync((done) => {
          const f = document.createElement('iframe');
          f.src = '/frame-test';
          f.onload = () => done(typeof f.contentWindow.__VELMORA_IPC__);
          document.body.appendChild(f);
        });
        assertEqual(sameOrigin, 'undefined', 'no bridge in a same-origin frame');
      } finally {
        await app.deleteSession();
      }
    },
  },
];
