// The AI connection in the real window: the page's policy towards loopback and
// other endpoints (its origin is a custom scheme, so every endpoint is
// cross-origin and gets a CORS preflight), the "AI 连接" dialog against a real
// endpoint on loopback, the failure text once that endpoint is gone, and the
// key across a restart: back from the secret store, never in local storage.
import { mkdirSync, readdirSync, readFileSync, statSync } from 'node:fs';
import { createServer } from 'node:net';
import { join } from 'node:path';
import { startChatServer } from '../../servers/chatServer.mjs';

const secretName = 'velmora-llm-api-key';
const unreachable = '连不上端点。可能是：代理没启动、端口不对，或被浏览器安全策略（CSP）拦了';

async function openDialog(app) {
  await (await app.$('[data-testid="app-root"]')).waitForExist({ timeout: 10000 });
  await (await app.$('button[title="AI 连接：配置你自己的 OpenAI 兼容端点"]')).click();
  const dialog = await app.$('[data-testid="ai-connection-dialog"]');
  await dialog.waitForExist({ timeout: 5000 });
  return dialog;
}

/** Replaces a field's text by typing, as a user would (every keystroke is saved). */
async function typeInto(app, label, text) {
  const input = await app.$(`input[aria-label="${label}"]`);
  await input.click();
  await app.keys(['Control', 'a']);
  await app.keys(['Backspace']);
  await input.addValue(text);
}

async function fieldValue(app, label) {
  return app.execute((l) => document.querySelector(`input[aria-label="${l}"]`)?.value ?? null, label);
}

async function button(app, text) {
  return app.$(`//div[@data-testid="ai-connection-dialog"]//button[normalize-space()="${text}"]`);
}

async function waitText(app, selector, test, what) {
  let last = '';
  await app.waitUntil(
    async () => {
      const el = await app.$(selector);
      last = (await el.isExisting()) ? await el.getText() : '';
      return test(last);
    },
    { timeout: 20000, timeoutMsg: `${what}; last text: ${JSON.stringify(last)}` },
  );
  return last;
}

// A fetch from the page, with the policy violations it raised.
async function pageFetch(app, url, init = {}) {
  return app.executeAsync(
    (url, init, done) => {
      const violations = [];
      const onViolation = (e) => violations.push(`${e.effectiveDirective} ${e.blockedURI}`);
      document.addEventListener('securitypolicyviolation', onViolation);
      const finish = (result) =>
        setTimeout(() => {
          document.removeEventListener('securitypolicyviolation', onViolation);
          done({ ...result, violations });
        }, 100);
      fetch(url, init).then(
        (r) => r.text().then((body) => finish({ status: r.status, body })),
        (e) => finish({ failure: `${e.name}: ${e.message}` }),
      );
    },
    url,
    init,
  );
}

const artifacts = process.env.VELMORA_ARTIFACTS ?? '/tmp';

async function shot(app, name) {
  mkdirSync(artifacts, { recursive: true });
  // Let the last change reach the screen before it is photographed.
  await app.executeAsync((done) => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(done, 50))));
  await app.saveScreenshot(join(artifacts, name));
}

/** Every file under the folder whose bytes hold the text as UTF-8 or UTF-16. */
function filesHolding(dir, text) {
  const needles = [Buffer.from(text, 'utf8'), Buffer.from(text, 'utf16le')];
  const found = [];
  const walk = (d) => {
    let names = [];
    try {
      names = readdirSync(d);
    } catch {
      return;
    }
    for (const name of names) {
      const p = join(d, name);
      let st;
      try {
        st = statSync(p);
      } catch {
        continue;
      }
      if (st.isDirectory()) walk(p);
      else if (st.isFile() && st.size < 64 * 1024 * 1024) {
        const bytes = readFileSync(p);
        if (needles.some((n) => bytes.includes(n))) found.push(p);
      }
    }
  };
  walk(dir);
  return found;
}

export const tests = [
  {
    name: 'policy: loopback http (127.0.0.1, localhost) and https pass with a CORS preflight; other http hosts are refused unsent',
    async run({ openApp, assert, assertEqual }) {
      const server = await startChatServer({ key: 'sk-policy' });
      const other = await startChatServer({ host: '127.0.0.2' });
      // A plain TCP listener stands in for an https endpoint: the policy lets the
      // connection through, and the TLS handshake that follows fails.
      const tlsAttempts = [];
      const tcp = createServer((s) => {
        tlsAttempts.push(Date.now());
        s.destroy();
      });
      await new Promise((r) => tcp.listen(0, '127.0.0.1', r));
      const app = await openApp();
      try {
        await (await app.$('[data-testid="app-root"]')).waitForExist({ timeout: 10000 });
        const init = { method: 'GET', headers: { 'Content-Type': 'application/json', Authorization: 'Bearer sk-policy' } };
        for (const host of ['127.0.0.1', 'localhost']) {
          const answer = await pageFetch(app, `http://${host}:${server.port}/v1/models`, init);
          assertEqual([answer.status, answer.violations], [200, []], `fetch of ${host}: ${JSON.stringify(answer)}`);
        }
        const preflights = server.requests.filter((r) => r.method === 'OPTIONS');
        assert(preflights.length >= 1, 'a CORS preflight went first');
        assertEqual(preflights[0].headers.origin, 'velmora://app', 'the preflight names the page origin');
        assert(/authorization/i.test(preflights[0].headers['access-control-request-headers'] ?? ''), 'the preflight asks for Authorization');
        const gets = server.requests.filter((r) => r.method === 'GET');
        assertEqual(gets.map((r) => r.headers.authorization), ['Bearer sk-policy', 'Bearer sk-policy'], 'the key arrives in its header');

        const refused = await pageFetch(app, `${other.url}/models`, init);
        assert(refused.failure && refused.violations.some((v) => v.startsWith('connect-src')), `http://127.0.0.2 refused by the policy: ${JSON.stringify(refused)}`);
        assertEqual(other.requests.length, 0, 'nothing reached the refused address');

        const tls = await pageFetch(app, `https://127.0.0.1:${tcp.address().port}/v1/models`, init);
        assert(tls.failure && tls.violations.length === 0, `https is not refused by the policy: ${JSON.stringify(tls)}`);
        assert(tlsAttempts.length >= 1, 'the https connection was attempted');
      } finally {
        await app.deleteSession();
        tcp.close();
        await server.close();
        await other.close();
      }
    },
  },
  {
    name: '"AI 连接": test connection and test chat against a loopback endpoint; the network failure once it is gone; the key after a restart',
    async run({ openApp, quitApp, hostInvoke, assert, assertEqual }) {
      const server = await startChatServer({ key: 'sk-e2e-Secret-7f3a', models: ['test-model', 'other-model'] });
      let app = await openApp();
      try {
        await hostInvoke(app, 'delete_secret_cmd', { name: secretName });
        await openDialog(app);
        await typeInto(app, 'Base URL', server.url + '/');
        await typeInto(app, 'API Key', server.key);
        await typeInto(app, '模型名', 'test-model');

        await (await button(app, '测试连接')).click();
        await waitText(app, '[data-testid="ai-connection-status"]', (t) => t === '通了，端点上有 2 个模型', 'connection test');
        await (await button(app, 'other-model')).click();
        assertEqual(await fieldValue(app, '模型名'), 'other-model', 'a model pick fills the field');
        await (await button(app, 'test-model')).click();

        await (await button(app, '发送')).click();
        const reply = await waitText(app, '[data-testid="ai-test-chat-result"]', (t) => t !== '', 'test chat');
        assert(/^\[test-model\] \d+ms —— 你好，我是回环测试模型。$/.test(reply), `test chat result: ${reply}`);
        await shot(app, 'velmora-ai-connection.png');
        const [chat] = server.chats();
        assertEqual(chat.headers.authorization, `Bearer ${server.key}`, 'the chat carries the key in its header');
        assertEqual(Object.keys(JSON.parse(chat.body)), ['model', 'messages', 'temperature', 'max_tokens', 'stream'], 'body member order');
        assert(!chat.body.includes(server.key), 'the key is not in the body');

        // The endpoint goes away.
        await server.close();
        await (await button(app, '测试连接')).click();
        const status = await waitText(app, '[data-testid="ai-connection-status"]', (t) => t.startsWith('连不上') || t.includes('耗时'), 'connection test with no endpoint');
        assert(status.startsWith(unreachable) && /（探测耗时 \d+ms）$/.test(status), `network failure text: ${status}`);
        await (await button(app, '发送')).click();
        await waitText(app, '[data-testid="ai-test-chat-result"]', (t) => t === unreachable, 'test chat with no endpoint');

        // What the page keeps of the settings, and where the key is.
        // Read as text: WebDriver hands objects back with their keys reordered.
        const stored = JSON.parse(await app.execute(() => localStorage.getItem('velmora-ai-config')));
        assertEqual(stored.llm, { baseUrl: server.url, model: 'test-model', temperature: 0.7, maxTokens: 2048 }, 'stored chat settings');
        assertEqual(await hostInvoke(app, 'read_secret_cmd', { name: secretName }), { ok: true, value: server.key }, 'the key in the secret store');

        await quitApp(app);
        app = await openApp();
        const values = await app.execute(() => Object.keys(localStorage).map((k) => `${k}=${localStorage.getItem(k)}`));
        assert(!values.some((v) => v.includes(server.key)), 'no local-storage value holds the key');
        const onDisk = filesHolding(process.env.XDG_DATA_HOME, server.key).concat(filesHolding(process.env.XDG_CACHE_HOME, server.key));
        assertEqual(onDisk, [], 'no file of the web profile holds the key');
        await openDialog(app);
        assertEqual(await fieldValue(app, 'API Key'), server.key, 'the key read back from the secret store at start');
        assertEqual(await fieldValue(app, 'Base URL'), server.url, 'the saved base URL');
      } finally {
        await hostInvoke(app, 'delete_secret_cmd', { name: secretName }).catch(() => {});
        await app.deleteSession();
        await server.close().catch(() => {});
      }
    },
  },
  {
    name: 'a key an earlier version left in local storage moves into the secret store before the first render',
    async run({ openApp, quitApp, hostInvoke, assertEqual }) {
      let app = await openApp();
      try {
        await hostInvoke(app, 'delete_secret_cmd', { name: secretName });
        await app.execute(() =>
          localStorage.setItem(
            'velmora-ai-config',
            JSON.stringify({ pipelineRoot: '/p', llm: { baseUrl: 'http://127.0.0.1:1/v1', model: 'm', temperature: 1, maxTokens: 9, apiKey: ' sk-legacy-e2e ' } }),
          ),
        );
        await quitApp(app);
        app = await openApp();
        await openDialog(app);
        assertEqual(await fieldValue(app, 'API Key'), 'sk-legacy-e2e', 'the moved key is in use at once');
        assertEqual(await hostInvoke(app, 'read_secret_cmd', { name: secretName }), { ok: true, value: 'sk-legacy-e2e' }, 'moved into the secret store');
        const stored = JSON.parse(await app.execute(() => localStorage.getItem('velmora-ai-config')));
        assertEqual(stored, { pipelineRoot: '/p', llm: { baseUrl: 'http://127.0.0.1:1/v1', model: 'm', temperature: 1, maxTokens: 9 } }, 'the legacy member is gone, the rest kept');
      } finally {
        await hostInvoke(app, 'delete_secret_cmd', { name: secretName }).catch(() => {});
        await app.deleteSession();
      }
    },
  },
];
