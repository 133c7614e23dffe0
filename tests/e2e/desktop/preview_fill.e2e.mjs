// A long paste with the preview beside the editor, in the real engine: the
// preview fills in steps sized by their timed layout, the engine drawing the
// page between them, its pieces sanitised a few at a time; once filled it
// reads as the document's HTML page does (the same conversion, sanitised
// whole by the preview's rules): every heading, item, row and cell, and the
// same text in the same order.
import { mkdtempSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { JSDOM } from 'jsdom';
import { closeForGood, editorText, openOnFile, pasteText, placeCaret, recordStatuses, scriptDialogs, statusSaying, typeKeys, waitFor } from './lifecycle_support.mjs';

const work = mkdtempSync(join(tmpdir(), 'velmora-preview-fill-'));
const marker = 'ENDOFPASTE';

const text = [
  Array.from({ length: 3000 }, (_, i) => `## 小标题 ${i}\n\n正文一句，第 ${i} 句。\n`).join('\n'),
  Array.from({ length: 4000 }, (_, i) => `- 列表里的第 ${i} 项，带一点 **加粗** 的字`).join('\n'),
  `| 名称 | 数量 | 备注 |\n| --- | --- | --- |\n${Array.from({ length: 4000 }, (_, i) => `| 苹果 ${i} | ${i} | 新鲜的水果 |`).join('\n')}`,
  marker,
  '',
].join('\n\n');

// What a page shows, read the same way for the preview's body and the exported page's.
function reading(html) {
  const root = new JSDOM(html).window.document.body;
  const count = (selector) => root.querySelectorAll(selector).length;
  // The page's code colours stand in a style element of its body; they are not text the page shows.
  for (const style of root.querySelectorAll('style')) style.remove();
  return {
    headings: count('h2'),
    items: count('li'),
    rows: count('tr'),
    cells: count('td, th'),
    scripts: count('script'),
    text: (root.textContent ?? '').replace(/\s+/g, ' ').trim(),
  };
}

// The preview's last piece, once nothing is left to come.
const previewEnd = (app) =>
  app.execute(() => {
    const frame = document.querySelector('[data-testid="preview-frame"]');
    if (!frame || frame.hasAttribute('data-filling')) return null;
    return frame.contentDocument?.body?.lastElementChild?.textContent ?? null;
  });

export const tests = [
  {
    // The conversion of the document as opened lets its worker go at once:
    // what is typed next is converted by a fresh one.
    name: 'a 200 KB document named at start: the preview shows all of it, then follows what is typed at its end',
    async run({ openApp, assert }) {
      const body = 'Some **bold** text, 一些中文内容，还有 `code`。\n\n'.repeat(3000);
      const { app, pid } = await openOnFile(openApp, work, 'opened.md', `# 开头\n\n${body}最后一段 ${marker}\n`);
      try {
        await (await app.$('[data-testid="preview-frame"]')).waitForExist({ timeout: 20000 });
        await waitFor('the whole document in the preview', async () => (await previewEnd(app))?.includes(marker), 120_000);
        const pieces = await app.execute(() => document.querySelector('[data-testid="preview-frame"]').contentDocument.querySelectorAll('section, h1').length);
        assert(pieces === 3002, `every paragraph and the heading in the preview (${pieces})`);
        await placeCaret(app);
        // (U+E007: WebDriver's Enter.)
        await typeKeys(app, ['\uE007', '\uE007', ...'typed after the start']);
        await waitFor('the typed paragraph in the preview', async () => (await previewEnd(app)) === 'typed after the start', 60_000);
      } finally {
        await closeForGood(app, pid);
      }
    },
  },
  {
    name: 'a long paste of headings, a list and a table, the preview open: once filled, the preview reads as the exported HTML page',
    async run({ openApp, assert, assertEqual }) {
      const { app, pid } = await openOnFile(openApp, work, 'start.md', '');
      try {
        await (await app.$('//footer[@data-testid="status-bar"]//button[normalize-space()="分屏"]')).click();
        await (await app.$('[data-testid="preview-section"]')).waitForExist({ timeout: 20000 });
        await pasteText(app, text);
        await waitFor('the paste in the editor', async () => (await editorText(app)) === text, 60_000);
        // Filled: nothing left to come, and the page ends with the last paragraph.
        await waitFor(
          'the preview filled',
          () =>
            app.execute((marker) => {
              const frame = document.querySelector('[data-testid="preview-frame"]');
              const last = frame?.contentDocument?.body?.lastElementChild;
              return !frame.hasAttribute('data-filling') && (last?.textContent ?? '').includes(marker);
            }, marker),
          10 * 60_000,
        );
        const shown = reading(await app.execute(() => document.querySelector('[data-testid="preview-frame"]').contentDocument.documentElement.outerHTML));

        const pagePath = join(work, '导出.html');
        scriptDialogs({ save: [pagePath] });
        await recordStatuses(app);
        await (await app.$('button[aria-label="发布产物"]')).click();
        await (await app.$('[data-export-kind="html"]')).click();
        await statusSaying(app, '已导出 ' + pagePath, 120_000);
        const saved = reading(readFileSync(pagePath, 'utf8'));

        assertEqual({ ...shown, text: undefined }, { ...saved, text: undefined }, 'the headings, items, rows and cells');
        assertEqual(shown.headings, 3000, 'every heading');
        assertEqual(shown.items, 4000, 'every item');
        assertEqual(shown.rows, 4001, 'every row and the header');
        assert(shown.text === saved.text, `the same text in the same order (${shown.text.length} and ${saved.text.length} characters)`);
      } finally {
        await closeForGood(app, pid);
      }
    },
  },
];
