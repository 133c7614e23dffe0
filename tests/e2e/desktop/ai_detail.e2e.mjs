// The assistant mode in the real window: the one-sentence detail against a
// chat endpoint and a share-link service on loopback (a sentence typed in the
// dialog becomes the five blocks in publish mode, the history gives it back),
// and the workbench's environment check against a copy of the stand-in
// pipeline and against a folder without one, with its output put into the
// document and taken back by undo.
import { cpSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { startChatServer, streamedReply } from '../../servers/chatServer.mjs';
import { startLinkServer } from '../../servers/linkServer.mjs';
import { solidPng } from './png.mjs';
import { clickButton, closeForGood, editorText, freshStorage, sessionWindow, waitFor } from './lifecycle_support.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const standIn = resolve(here, '../../../tools/ai-image-pipeline');
const llmSecret = 'velmora-llm-api-key';
const linkSecret = 'velmora-link-admin-key';
const dialogSelector = '[data-testid="detail-dialog"]';

const reply = JSON.stringify({ title: '白瓷马克杯', price: '59', description: '350ml，带木盖和勺，办公室和家里都合适。', image: '', imageAlt: '白瓷杯，浅木桌面' });
const sentence = '景德镇白瓷马克杯，350ml，带木盖和勺，卖 59';


const shellMode = (app) => app.execute(() => document.querySelector('[data-testid="app-root"]')?.dataset.shellMode ?? null);
const storedJson = async (app, key) => JSON.parse((await app.execute((k) => localStorage.getItem(k), key)) ?? 'null');

/** The unsaved document as its autosave draft holds it. */
async function draftText(app) {
  const draft = await storedJson(app, 'velmora-draft-unsaved');
  const texts = [];
  const walk = (v) => {
    if (typeof v === 'string') texts.push(v);
    else if (v && typeof v === 'object') Object.values(v).forEach(walk);
  };
  walk(draft);
  return texts.join('\n');
}

/** What the workbench's environment check shows: the readiness text, the marks, the second card's badge. */
const environment = (app) =>
  app.execute(() => {
    const section = document.querySelector('[data-testid="workbench-environment"]');
    if (!section) return null;
    return {
      readiness: document.querySelector('[data-testid="workbench-readiness"]').textContent,
      dots: [...section.querySelectorAll('[data-status-dot]')].map((d) => [d.textContent, d.dataset.statusDot]),
      badge: document.querySelector('[data-workbench-card="配图与长图"] [data-badge-tone]').textContent,
    };
  });

export const tests = [
  {
    name: 'one sentence in the dialog becomes the five blocks with the detail link; the history keeps no link and "再用" loads it again',
    async run({ openApp, hostInvoke, assert, assertEqual }) {
      const chat = await startChatServer({ key: 'sk-detail-e2e' });
      const links = await startLinkServer({ key: 'link-admin-e2e' });
      chat.setDefault(streamedReply([reply.slice(0, 25), reply.slice(25, 60), reply.slice(60)], { delayMs: 40 }));
      await freshStorage(openApp);
      let app = await openApp();
      let pid = (await sessionWindow()).pid;
      try {
        // Keys in the secret store and the addresses in the settings, read at the next start.
        await hostInvoke(app, 'write_secret_cmd', { name: llmSecret, value: chat.key });
        await hostInvoke(app, 'write_secret_cmd', { name: linkSecret, value: links.key });
        await app.execute(
          (config) => localStorage.setItem('velmora-ai-config', config),
          JSON.stringify({ llm: { baseUrl: chat.url, model: 'test-model', temperature: 0.7, maxTokens: 512 }, link: { serviceUrl: links.url } }),
        );
        await app.deleteSession();
        app = await openApp();
        pid = (await sessionWindow()).pid;
        await (await app.$('[data-testid="ai-workbench"]')).waitForExist({ timeout: 20000 });
        assertEqual(
          await app.execute(() => document.querySelector('[data-workbench-card="一句话出稿"] [data-badge-tone]').textContent),
          '可跑',
          'the key is there: the first card can run',
        );

        await app.execute(() => document.querySelector('[data-workbench-card="一句话出稿"]').click());
        await (await app.$(dialogSelector)).waitForExist({ timeout: 5000 });
        // The sentence goes in the way typing does; the send is the real key chord.
        await app.execute(
          (s, value) => {
            const box = document.querySelector(`${s} textarea`);
            Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value').set.call(box, value);
            box.dispatchEvent(new Event('input', { bubbles: true }));
            box.focus();
          },
          dialogSelector,
          sentence,
        );
        await app.keys(['Control', 'Enter']);
        await (await app.$(dialogSelector)).waitForExist({ reverse: true, timeout: 60000 });
        assertEqual(await shellMode(app), 'publish', 'the detail is shown in publish mode');

        const blocks = await waitFor(
          'the five blocks in the block editor',
          () => app.execute(() => [...document.querySelectorAll('[data-block-type]')].map((b) => b.dataset.blockType)),
          20000,
        );
        assertEqual(blocks, ['image', 'heading', 'paragraph', 'paragraph', 'paragraph'], 'image, title, price, description, link');
        assertEqual(links.requests.length, 1, 'one detail page made');
        assertEqual(links.requests[0].key, links.key, 'with the admin key');
        assertEqual(links.requests[0].body.title, '白瓷马克杯', 'titled by the detail');
        const link = 'https://share.test/p/d1';
        const text = await waitFor('the detail in the document', async () => {
          const t = await draftText(app);
          return t.includes('## 白瓷马克杯') && t.includes(link) ? t : null;
        }, 20000);
        assert(text.includes('￥59') && text.includes('350ml，带木盖和勺'), `price and description: ${text}`);
        const history = await storedJson(app, 'velmora-detail-history');
        assertEqual(history.map((e) => [e.sentence, e.detail.link]), [[sentence, '']], 'the history entry keeps no link');
        assertEqual(chat.chats().length, 1, 'one chat request');
        assert(!JSON.stringify(await app.execute(() => ({ ...localStorage }))).includes(links.key), 'the admin key is not in local storage');

        // No picture: the image panel came up with a prompt; it is closed here.
        await (await app.$('[data-testid="ai-image-panel"]')).waitForExist({ timeout: 10000 });
        await clickButton(app, '关闭', '[data-testid="ai-image-panel"]');

        await clickButton(app, '一句话生成', '[data-testid="mode-switcher"]');
        await (await app.$(dialogSelector)).waitForExist({ timeout: 5000 });
        const progress = await app.execute(() => document.querySelector('[data-detail-progress]')?.dataset.detailProgressState);
        assertEqual(progress, 'done', 'the finished run is shown');
        await clickButton(app, '再用', '[data-testid="detail-history"]');
        await (await app.$(dialogSelector)).waitForExist({ reverse: true, timeout: 5000 });
        await waitFor('the entry loaded again, without its link', async () => {
          const t = await draftText(app);
          return t.includes('## 白瓷马克杯') && !t.includes(link) && t.includes('（链接还没生成') ? t : null;
        }, 20000);
        assertEqual(chat.chats().length, 1, '"再用" asks the model nothing');
        assertEqual(links.requests.length, 1, 'and makes no link');
      } finally {
        await hostInvoke(app, 'delete_secret_cmd', { name: llmSecret }).catch(() => {});
        await hostInvoke(app, 'delete_secret_cmd', { name: linkSecret }).catch(() => {});
        await closeForGood(app, pid);
        await chat.close();
        await links.close();
      }
    },
  },
  {
    name: 'the workbench checks the stand-in pipeline (ready) and a folder without one (missing) each time it is shown; an output goes into the document and undo takes it out',
    async run({ openApp, assert, assertEqual }) {
      const root = mkdtempSync(join(tmpdir(), 'velmora-bench-pipe-'));
      cpSync(standIn, root, { recursive: true, filter: (p) => !/\/(jobs|output|__pycache__)(\/|$)/.test(p.slice(standIn.length)) });
      mkdirSync(join(root, 'output'), { recursive: true });
      const image = join(root, 'output', 'cup.png');
      writeFileSync(image, solidPng(4, 3, [200, 80, 40]));
      const empty = mkdtempSync(join(tmpdir(), 'velmora-bench-empty-'));
      await freshStorage(openApp);
      const app = await openApp();
      const { pid } = await sessionWindow();
      const useRoot = (folder) =>
        app.execute((c) => localStorage.setItem('velmora-ai-config', c), JSON.stringify({ pipelineRoot: folder, python: '/usr/bin/python3' }));
      const reenter = async () => {
        await clickButton(app, '文档', '[data-testid="mode-switcher"]');
        await clickButton(app, '工作台', '[data-testid="mode-switcher"]');
      };
      try {
        await (await app.$('[data-testid="ai-workbench"]')).waitForExist({ timeout: 20000 });
        await useRoot(root);
        await reenter();
        const ready = await waitFor('the check of the stand-in', async () => {
          const e = await environment(app);
          return e && e.readiness !== '未体检' ? e : null;
        }, 30000);
        assertEqual(ready.dots.length, 4, 'four marks');
        // The interpreter prints "Python 3.x": the mark says "Python" once.
        assert(/^Python 3\./.test(ready.dots[0][0]) && ready.dots[0][1] === 'on', `Python found: ${JSON.stringify(ready.dots)}`);
        assertEqual(ready.dots[1], ['出图目录', 'on'], 'the pipeline folder');
        assertEqual(ready.badge, '可跑', 'the image card can run');
        assert(ready.readiness.startsWith('可出图') || ready.readiness === '出图就绪', `readiness: ${ready.readiness}`);
        const listed = await waitFor('the output listed', () =>
          app.execute((p) => !!document.querySelector(`[data-testid="workbench-outputs"] li[data-path="${CSS.escape(p)}"]`), image),
        );
        assert(listed, 'the output image is listed');

        // Leaving and coming back checks again: now against a folder without the pipeline.
        await useRoot(empty);
        await reenter();
        const missing = await waitFor('the check of the empty folder', async () => {
          const e = await environment(app);
          return e && e.readiness !== '未体检' ? e : null;
        }, 30000);
        assertEqual(missing.dots[1], ['出图目录', 'off'], 'no pipeline in that folder');
        assertEqual([missing.readiness, missing.badge], ['目录里没有流水线', '缺环境'], 'missing');

        await useRoot(root);
        await reenter();
        await waitFor('the output listed again', () =>
          app.execute((p) => !!document.querySelector(`[data-testid="workbench-outputs"] li[data-path="${CSS.escape(p)}"]`), image),
        30000);
        const before = await editorText(app).catch(() => null);
        await app.execute((p) => {
          const row = document.querySelector(`[data-testid="workbench-outputs"] li[data-path="${CSS.escape(p)}"]`);
          [...row.querySelectorAll('button')].find((b) => b.textContent === '插入文档').click();
        }, image);
        const piece = `![cup.png](<${image}>)`;
        const inserted = await waitFor('the image at the end of the document', async () => {
          const t = await editorText(app);
          return t && t.endsWith(`\n\n${piece}\n`) ? t : null;
        }, 20000);
        assertEqual(await shellMode(app), 'writing', 'the writing mode');
        assert(before === null || inserted.startsWith(before.replace(/\s+$/, '')), 'the text before it is kept');
        await app.execute(() => document.querySelector('[data-testid="markdown-editor"] [contenteditable="true"]')?.focus());
        await app.keys(['Control', 'z']);
        await waitFor('undo to take the image out', async () => !(await editorText(app)).includes(piece), 10000);
      } finally {
        await closeForGood(app, pid);
        rmSync(root, { recursive: true, force: true });
        rmSync(empty, { recursive: true, force: true });
      }
    },
  },
];
