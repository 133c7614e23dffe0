// Chat streams that misbehave, in the real window against a loopback
// endpoint. The engine's reader ends a cut connection as if the answer were
// complete (Node's fetch fails instead), so only here does a cut stream show
// what a writer would see: the test chat, the block rewrite and the
// one-sentence detail each report the break and apply nothing. A reset after
// the headers is not "unreachable"; an endpoint without cross-origin headers
// is told as such. A reply of four 40 MB pieces stops at its cap with its own
// message, and 30,000 one-character pieces sent at once are read in time.
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { deltaEvent, sseData, startChatServer } from '../../servers/chatServer.mjs';
import { editInside } from './canvas_support.mjs';
import { clickButton, closeForGood, editorText, freshStorage, sessionWindow, waitFor } from './lifecycle_support.mjs';

const secretName = 'velmora-llm-api-key';
const cutMessage = '回复没收完：端点在中途断开了连接（没收到流的结束标记），收到的半截不算数，再试一次';
const tooLongMessage = '回复太长：超过 100 万字就停止接收了，多半是端点出了故障在重复输出';
const unreachable = '连不上端点。可能是：代理没启动、端口不对，或被浏览器安全策略（CSP）拦了';
const role = sseData({ model: 'test-model', choices: [{ index: 0, delta: { role: 'assistant' } }] });
const done = 'data: [DONE]\n\n';

/** The key in the secret store and the endpoint in the settings, both read at the next start. */
async function openWithEndpoint(openApp, hostInvoke, chat, args = []) {
  await freshStorage(openApp);
  let app = await openApp();
  await hostInvoke(app, 'write_secret_cmd', { name: secretName, value: chat.key });
  await app.execute(
    (config) => localStorage.setItem('velmora-ai-config', config),
    JSON.stringify({ llm: { baseUrl: chat.url, model: 'test-model', temperature: 0.7, maxTokens: 512 } }),
  );
  await app.deleteSession();
  app = await openApp(args);
  const { pid } = await sessionWindow();
  await (await app.$('[data-testid="app-root"]')).waitForExist({ timeout: 20000 });
  return { app, pid };
}

async function closeApp(app, pid, hostInvoke) {
  await hostInvoke(app, 'delete_secret_cmd', { name: secretName }).catch(() => {});
  await closeForGood(app, pid);
}


async function openConnectionDialog(app) {
  await (await app.$('button[title="AI 连接：配置你自己的 OpenAI 兼容端点"]')).click();
  await (await app.$('[data-testid="ai-connection-dialog"]')).waitForExist({ timeout: 5000 });
}

/** One test chat: "发送", then the result line as the writer sees it: its text, and "true" when it is the green one. */
async function testChat(app, { timeout = 60000, whileStreaming } = {}) {
  await clickButton(app, '发送', '[data-testid="ai-connection-dialog"]');
  return waitFor(
    'the test chat result',
    async () => {
      await whileStreaming?.();
      return app.execute(() => {
        const line = document.querySelector('[data-testid="ai-test-chat-result"]');
        const live = document.querySelector('[data-testid="ai-test-chat-live"]');
        return line && !live ? [line.textContent, line.dataset.ok] : null;
      });
    },
    timeout,
  );
}

export const tests = [
  {
    name: 'a stream cut mid-reply: the test chat, the block rewrite and the one-sentence detail each report it and apply nothing; a reset after the headers is not "unreachable"',
    async run({ openApp, hostInvoke, assert, assertEqual }) {
      const chat = await startChatServer({ key: 'sk-streams-e2e' });
      const base = mkdtempSync(join(tmpdir(), 'velmora-streams-'));
      const file = join(base, '改写.md');
      const original = '# 保温杯\n\n不锈钢内胆，一杯热水能暖一整天。\n';
      writeFileSync(file, original);
      const { app, pid } = await openWithEndpoint(openApp, hostInvoke, chat, [file]);
      try {
        await waitFor('the document', async () => (await editorText(app)) === original, 20000);

        // The test chat.
        await openConnectionDialog(app);
        chat.script({ chunks: [role, deltaEvent('你好，我是'), { delayMs: 40 }, deltaEvent('回环')], cut: true });
        assertEqual(await testChat(app), [cutMessage, 'false'], 'a cut stream in the test chat');
        chat.script({ chunks: [role, deltaEvent('你好')], reset: true });
        const reset = await testChat(app);
        assertEqual(reset, [cutMessage, 'false'], 'a reset after the headers');
        assert(reset[0] !== unreachable, 'the endpoint was reached');
        await clickButton(app, '关闭', '[data-testid="ai-connection-dialog"]');

        // The block rewrite, in the publish mode's block editor.
        await app.keys(['Control', '3']);
        const paragraph = '[data-block-type="paragraph"] [data-rich-field]';
        await waitFor('the paragraph in the block editor', () => app.execute((s) => document.querySelector(s)?.textContent ?? null, paragraph), 20000);
        await editInside(app);
        await app.execute((s) => {
          const field = document.querySelector(s);
          field.focus();
          const range = document.createRange();
          range.selectNodeContents(field);
          range.collapse(false);
          window.getSelection().removeAllRanges();
          window.getSelection().addRange(range);
        }, paragraph);
        await waitFor('the block bar', () => app.execute(() => [...document.querySelectorAll('button')].some((b) => b.textContent.trim() === 'AI 重写')), 10000);
        await app.execute(() => {
          const button = [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === 'AI 重写');
          button.dispatchEvent(new MouseEvent('mousedown', { bubbles: true, cancelable: true }));
          button.click();
        });
        await (await app.$('[data-rewrite-panel]')).waitForExist({ timeout: 10000 });
        chat.script({ chunks: [role, deltaEvent('改写：「不锈钢'), { delayMs: 40 }, deltaEvent('内胆，')], cut: true });
        await clickButton(app, '生成一版', '[data-rewrite-panel]');
        const rewrite = await waitFor(
          'the rewrite to end',
          () =>
            app.execute(() => {
              const panel = document.querySelector('[data-rewrite-panel]');
              if (!panel || panel.dataset.rewritePanel === 'running') return null;
              return [
                panel.dataset.rewritePanel,
                panel.querySelector('[role="alert"]')?.textContent ?? null,
                [...panel.querySelectorAll('button')].some((b) => b.textContent.trim() === '应用这一版'),
              ];
            }),
          30000,
        );
        assertEqual(rewrite, ['idle', cutMessage, false], 'a cut rewrite offers nothing to apply (phase, error, apply button)');
        await clickButton(app, '取消', '[data-rewrite-panel]');

        // The one-sentence detail.
        await clickButton(app, '一句话生成', '[data-testid="mode-switcher"]');
        const dialog = '[data-testid="detail-dialog"]';
        await (await app.$(dialog)).waitForExist({ timeout: 5000 });
        await app.execute((s) => {
          const box = document.querySelector(`${s} textarea`);
          Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value').set.call(box, '白瓷马克杯，卖 59');
          box.dispatchEvent(new Event('input', { bubbles: true }));
        }, dialog);
        chat.script({ chunks: [role, deltaEvent('{"title":"白瓷马克杯","price":"59",'), { delayMs: 40 }, deltaEvent('"description":"350')], cut: true });
        await clickButton(app, '生成并载入', dialog);
        const detail = await waitFor(
          'the generation to end',
          () =>
            app.execute((s) => {
              const state = document.querySelector('[data-detail-progress]')?.dataset.detailProgressState;
              if (!state || state === 'running') return null;
              return [state, document.querySelector(`${s} [data-testid="detail-message"]`)?.textContent ?? null];
            }, dialog),
          30000,
        );
        assertEqual(detail, ['failed', cutMessage], 'a cut detail fails with the break, not with the model');
        await clickButton(app, '关闭', dialog);
        const blocks = await app.execute(() => [...document.querySelectorAll('[data-block-type]')].map((b) => b.dataset.blockType));
        assertEqual(blocks, ['heading', 'paragraph'], 'the document is the one opened: no detail blocks');
        assertEqual(readFileSync(file, 'utf8'), original, 'the file is untouched');
        assertEqual(chat.chats().length, 4, 'one request each');
      } finally {
        await closeApp(app, pid, hostInvoke);
        await chat.close();
        rmSync(base, { recursive: true, force: true });
      }
    },
  },
  {
    name: 'a reply of four 40 MB pieces stops at its cap with its own message, the live box holding only its end; 30,000 one-character pieces at once are read in time',
    async run({ openApp, hostInvoke, assert, assertEqual }) {
      const chat = await startChatServer({ key: 'sk-streams-e2e' });
      const { app, pid } = await openWithEndpoint(openApp, hostInvoke, chat);
      try {
        await openConnectionDialog(app);

        const characters = Array.from({ length: 30000 }, (_, i) => String.fromCharCode(0x4e00 + (i % 2000)));
        // Each its own write: the engine hands the page thousands of small chunks.
        chat.script({ chunks: [role, ...characters.map((c) => deltaEvent(c)), done] });
        // The client's own limit is 120 s: a result before it that is not the time-out.
        const [fast, fastOk] = await testChat(app, { timeout: 150000 });
        assertEqual(fastOk, 'true', `30,000 pieces: ${fast.slice(0, 80)}`);
        assert(fast.startsWith(`[test-model] `) && fast.includes(`—— ${characters.slice(0, 50).join('')}`), 'the reply, from its start');
        assert(fast.endsWith('…（共 30000 字）'), `quoted by its start with its length: …${fast.slice(-20)}`);

        const huge = deltaEvent('x'.repeat(40 * 1024 * 1024));
        // The last piece waits, so the server still has bytes to send once the
        // client has stopped at its cap (on loopback the engine reads the rest
        // into its own buffers faster than the page reaches the cap).
        chat.script({ chunks: [role, deltaEvent('开头'), { delayMs: 200 }, huge, huge, huge, { delayMs: 3000 }, huge, done] });
        let longestLive = 0;
        const capped = await testChat(app, {
          timeout: 150000,
          whileStreaming: async () => {
            const n = await app.execute(() => document.querySelector('[data-testid="ai-test-chat-live"]')?.textContent.length ?? 0);
            longestLive = Math.max(longestLive, n);
          },
        });
        assertEqual(capped, [tooLongMessage, 'false'], 'four 40 MB pieces');
        assert(longestLive <= 2001, `the live box holds only the end of the reply (${longestLive} characters)`);
        const [, second] = chat.chats();
        await waitFor('the capped request to be dropped', () => second.cutByClient || second.finished, 20000);
        assert(second.cutByClient, 'the client stopped reading at its cap');
      } finally {
        await closeApp(app, pid, hostInvoke);
        await chat.close();
      }
    },
  },
  {
    name: 'an endpoint that answers without cross-origin headers is named as such, in the connection test and the test chat',
    async run({ openApp, hostInvoke, assert, assertEqual }) {
      const chat = await startChatServer({ key: 'sk-streams-e2e', crossOrigin: false });
      const { app, pid } = await openWithEndpoint(openApp, hostInvoke, chat);
      try {
        await openConnectionDialog(app);
        await clickButton(app, '测试连接', '[data-testid="ai-connection-dialog"]');
        const status = await waitFor(
          'the connection test',
          () => app.execute(() => document.querySelector('[data-testid="ai-connection-status"]')?.textContent ?? null),
          30000,
        );
        assert(status.startsWith('端点在运行，但它的回答没带跨域头') && status.includes('velmora://app'), `the probe: ${status}`);
        const [sent, sentOk] = await testChat(app);
        assertEqual(sentOk, 'false', 'the test chat fails');
        assert(sent.startsWith('端点在运行，但它的回答没带跨域头') && !sent.includes('CSP'), `the chat: ${sent}`);
      } finally {
        await closeApp(app, pid, hostInvoke);
        await chat.close();
      }
    },
  },
];
