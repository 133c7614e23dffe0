// The application's frame in the real window: each shell mode is shown,
// photographed and kept under VELMORA_ARTIFACTS, and the page reports no
// errors on the way.
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { captureWindow } from './harness.mjs';

const artifacts = process.env.VELMORA_ARTIFACTS ?? '/tmp';

// Script errors are in the page's error ledger; console.error calls are
// caught from the moment the session reaches the page.
async function watchConsole(app) {
  await app.execute(() => {
    window.__consoleErrors = [];
    const original = console.error.bind(console);
    console.error = (...args) => {
      window.__consoleErrors.push(args.map(String).join(' '));
      original(...args);
    };
  });
}

async function pageErrors(app, since) {
  return app.execute((since) => {
    const ledger = JSON.parse(localStorage.getItem('velmora-error-log') ?? '[]');
    return [...ledger.filter((e) => e.lastAt >= since).map((e) => `${e.kind}: ${e.message}`), ...(window.__consoleErrors ?? [])];
  }, since);
}

export const tests = [
  {
    name: 'the three shell modes switch with their keys, each is photographed, no page errors',
    async run({ openApp, assert, assertEqual }) {
      const since = Date.now();
      mkdirSync(artifacts, { recursive: true });
      const app = await openApp();
      try {
        await watchConsole(app);
        const root = await app.$('[data-testid="app-root"]');
        await root.waitForExist({ timeout: 10000 });
        const modeNow = () => root.getAttribute('data-shell-mode');
        // Start from the default mode whatever an earlier run stored.
        await app.keys(['Control', '1']);
        await app.waitUntil(async () => (await modeNow()) === 'assistant', { timeout: 5000, timeoutMsg: 'assistant mode after Ctrl+1' });

        const modes = [
          ['assistant', '1', '[data-testid="assistant-area"]'],
          ['writing', '2', '[data-testid="editor-section"] [aria-label="Markdown 正文"]'],
          ['publish', '3', '[data-testid="publish-area"]'],
        ];
        for (const [mode, digit, selector] of modes) {
          await app.keys(['Control', digit]);
          await app.waitUntil(async () => (await modeNow()) === mode, { timeout: 5000, timeoutMsg: `${mode} mode after Ctrl+${digit}` });
          await (await app.$(selector)).waitForExist({ timeout: 5000 });
          // Let the frame paint before it is captured.
          await app.executeAsync((done) => requestAnimationFrame(() => requestAnimationFrame(() => done())));
          const file = join(artifacts, `velmora-mode-${mode}.png`);
          const colours = captureWindow(file);
          assert(colours > 8, `${file} shows a rendered window (${colours} colours)`);
        }
        const editorText = await app.execute(() => {
          window.dispatchEvent(new KeyboardEvent('keydown', { key: '2', ctrlKey: true, bubbles: true }));
          return new Promise((resolve) => setTimeout(() => resolve(window.__velmoraAutomation.editor()?.el?.value ?? null), 50));
        });
        assert(typeof editorText === 'string' && editorText.startsWith('# 用Vel Velmora 写稿'), 'the editor shows the welcome document');
        assertEqual(await pageErrors(app, since), [], 'page errors');
      } finally {
        await app.deleteSession();
      }
    },
  },
];
