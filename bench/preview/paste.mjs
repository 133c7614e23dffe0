// A 1 MB paste into the writing editor, in the real window, in seven shapes:
// the longest gap between two drawn frames from the paste until the page has
// settled, with the preview beside the editor ("分屏") against the same paste
// with the preview closed ("编辑"); runs alternate. Goal: at most 2× the
// reference, and no gap over 250 ms. RUNS sets the pairs per shape; SHAPES
// (names separated by commas) runs only those shapes.
import { mkdirSync, writeFileSync } from 'node:fs';
import { loadavg } from 'node:os';
import { join } from 'node:path';
import * as harness from '../../tests/e2e/desktop/harness.mjs';
import { pairedLine } from '../lib/ratios.mjs';

const runs = Number(process.env.RUNS ?? 3);
const size = 1024 * 1024;
const fill = (unit) => unit.repeat(Math.ceil(size / unit.length)).slice(0, size);
const shapes = {
  paragraphs: fill('这是一段普通的文字，后面跟着一个空行。Plain words follow.\n\n'),
  'one paragraph': fill('一行接一行的文字，中间没有空行 '),
  list: fill('- 列表里的一项，带一点 **加粗** 的字\n'),
  'quote and list': fill('> - '),
  table: `| 名称 | 数量 | 备注 |\n| --- | --- | --- |\n${fill('| 苹果 | 12 | 新鲜的水果 |\n')}`,
  code: `\`\`\`js\n${fill('const value = compute(1, "text"); // 注释\n')}\n\`\`\`\n`,
  headings: fill('## 小标题\n\n正文一句。\n\n'),
};
const marker = 'ENDOFPASTE';
const content = '[data-testid="markdown-editor"] [aria-label="Markdown 正文"]';
const editorValue = () => window.__velmoraAutomation.editor()?.el?.value ?? '';

async function mode(app, label) {
  await app.execute((label) => {
    const button = [...document.querySelectorAll('button')].find((b) => b.textContent?.trim() === label);
    button?.click();
  }, label);
}

async function clear(app) {
  const editor = await app.$(content);
  await editor.click();
  await app.keys(['Control', 'a']);
  await app.keys(['Delete']);
  await app.waitUntil(async () => (await app.execute(editorValue)) === '', { timeout: 120000, interval: 200 });
  // The preview and the word count follow the emptied text first.
  await new Promise((r) => setTimeout(r, 1500));
}

// Pastes `text` and resolves with the longest frame gap until the editor shows
// the end of it, the preview (when open) has it all, and one more second passed.
async function paste(app, text, withPreview) {
  await app.execute(() => (window.__benchGap = null));
  await app.execute(
    (text, marker, withPreview, selector) => {
      const content = document.querySelector(selector);
      let last = performance.now();
      let longest = 0;
      let settledAt = null;
      let frames = 0;
      let shown = false;
      const frame = (t) => {
        longest = Math.max(longest, t - last);
        last = t;
        // The editor's text, read now and then: reading it is not free.
        if (!shown && frames++ % 10 === 0) shown = window.__velmoraAutomation.editor()?.el?.value.includes(marker) ?? false;
        const preview = document.querySelector('[data-testid="preview-frame"]');
        const filled =
          !withPreview ||
          (preview && !preview.hasAttribute('data-filling') && (preview.contentDocument?.body?.textContent ?? '').includes(marker));
        if (shown && filled) settledAt ??= t;
        else settledAt = null;
        if (settledAt !== null && t - settledAt > 1000) window.__benchGap = longest;
        else requestAnimationFrame(frame);
      };
      const data = new DataTransfer();
      data.setData('text/plain', `${text}\n\n${marker}\n`);
      requestAnimationFrame((t) => {
        last = t;
        content.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
        requestAnimationFrame(frame);
      });
    },
    text,
    marker,
    withPreview,
    content,
  );
  for (const end = Date.now() + 20 * 60_000; ; ) {
    const gap = await app.execute(() => window.__benchGap).catch(() => null);
    if (typeof gap === 'number') return gap;
    if (Date.now() > end) throw new Error('the paste did not settle');
    await new Promise((r) => setTimeout(r, 100));
  }
}

await harness.startDriver();
// Started on a file, so that the writing editor shows.
mkdirSync(process.env.BENCH_WORK, { recursive: true });
const start = join(process.env.BENCH_WORK, 'start.md');
writeFileSync(start, '# start\n');
const app = await harness.openApp([start], { requestTimeoutMs: 30 * 60_000 });
try {
  await app.waitUntil(() => app.execute((s) => Boolean(document.querySelector(s)), content), { timeout: 120000 });
  const results = [];
  const only = process.env.SHAPES ? process.env.SHAPES.split(',') : null;
  for (const [name, text] of Object.entries(shapes)) {
    if (only && !only.includes(name)) continue;
    const pairs = [];
    for (let i = 0; i < runs; i++) {
      const one = {};
      for (const withPreview of i % 2 ? [true, false] : [false, true]) {
        await mode(app, withPreview ? '分屏' : '编辑');
        await clear(app);
        one[withPreview ? 'subject' : 'reference'] = await paste(app, text, withPreview);
      }
      pairs.push(one);
    }
    const worst = Math.max(...pairs.map((p) => p.subject));
    results.push(`${name}: ${pairLine(pairs)}; longest gap with the preview ${worst.toFixed(0)} ms (goal ≤ 250 ms)`);
    console.log(results.at(-1));
  }
  console.log(`load average ${loadavg().map((l) => l.toFixed(1)).join(' ')}`);
} finally {
  await app.deleteSession().catch(() => {});
  harness.stopDriver();
}

function pairLine(pairs) {
  return pairedLine(pairs, 'preview closed', 2);
}
