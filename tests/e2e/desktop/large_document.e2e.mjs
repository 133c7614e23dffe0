// A long document in the real window: closed (Ctrl+N) while its preview is
// still being converted, its conversion is dropped, so the new document's
// preview follows what is typed and the closed one never shows again.
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { closeForGood, editorSelector, freshStorage, pressMod, sessionWindow, typeKeys, waitFor } from './lifecycle_support.mjs';

const marker = 'closed document marker';

// About 5 MB of articles: the conversion worker takes seconds over it.
function longDocument() {
  const section = (n) =>
    [
      `## 第 ${n} 节`,
      '',
      `第 ${n} 段正文，中文里夹着 English words，**加粗**、*斜体* 和 \`代码\`，还有一个 [链接](https://example.com/${n})。`,
      '',
      '- 一项',
      '- 两项',
      '',
      '```js',
      `const n = ${n};`,
      '```',
      '',
    ].join('\n');
  const parts = [`# ${marker}`, ''];
  for (let n = 1, size = 0; size < 5 * 1024 * 1024; n++) {
    parts.push(section(n));
    size += parts[parts.length - 1].length * 2;
  }
  return parts.join('\n');
}

const previewHeading = (app) =>
  app.execute(() => document.querySelector('[data-testid="preview-frame"]')?.contentDocument?.querySelector('h1')?.textContent ?? null);

export const tests = [
  {
    name: 'a long document closed while its preview is converted: the new one is previewed as typed, the closed one never shows',
    async run({ openApp, assertEqual }) {
      await freshStorage(openApp);
      const work = mkdtempSync(join(tmpdir(), 'velmora-large-'));
      const text = longDocument();
      const file = join(work, 'long.md');
      writeFileSync(file, text);
      const app = await openApp([file]);
      const { pid } = await sessionWindow();
      try {
        await waitFor('the long document in the editor', async () => (await app.execute(() => window.__velmoraAutomation.editor()?.el?.value.length ?? 0)) === text.length, 60_000);
        // Past the pause in typing: the conversion is under way.
        await sleep(1500);
        await pressMod(app, 'n');
        await waitFor('the new document', async () => (await app.execute(() => window.__velmoraAutomation.editor()?.el?.value ?? null)) === '', 30_000);
        // Every frame from now on, whether the preview shows the closed document.
        await app.execute((marker) => {
          window.__closedShown = false;
          const look = () => {
            const heading = document.querySelector('[data-testid="preview-frame"]')?.contentDocument?.querySelector('h1')?.textContent ?? '';
            if (heading.includes(marker)) window.__closedShown = true;
            if (!window.__stopLooking) requestAnimationFrame(look);
          };
          look();
        }, marker);
        await (await app.$(editorSelector)).click();
        await typeKeys(app, [...'# fresh']);
        await waitFor('the typed heading in the preview', async () => (await previewHeading(app)) === 'fresh', 120_000);
        await sleep(500);
        const shown = await app.execute(() => ((window.__stopLooking = true), window.__closedShown));
        assertEqual(shown, false, 'the closed document never showed in the preview after the clear');
      } finally {
        await closeForGood(app, pid);
        rmSync(work, { recursive: true, force: true });
      }
    },
  },
];
