// Copy for a platform of a 1 MB article, end to end in the app: a click on
// the preview's copy button (the writing preview, the default platform) to
// the clipboard filled — the host has answered the write and the status line
// shows the copy's message. The reference: markdown-it + highlight.js
// rendering the same text in the same page (the libraries alone, built as one
// script). The two alternate; each pair gives a ratio. The preview has filled
// before the first timing, as it has when a writer copies a finished article.
import { readFileSync, writeFileSync, mkdirSync } from 'node:fs';
import os from 'node:os';
import { join } from 'node:path';
import * as harness from '../../tests/e2e/desktop/harness.mjs';
import { benchDocument } from '../editor/document.mjs';
import { previewSettled } from '../lib/preview.mjs';
import { pairedLine } from '../lib/ratios.mjs';

const runs = Number(process.env.RUNS ?? 10);
const work = process.env.BENCH_WORK;
mkdirSync(work, { recursive: true });
const doc = benchDocument(Number(process.env.BYTES ?? 1_000_000));
const file = join(work, 'article.md');
writeFileSync(file, doc);
const load = () => os.loadavg().map((x) => x.toFixed(1)).join(' ');

const minute = 60_000;
await harness.startDriver();
const app = await harness.openApp([file], { requestTimeoutMs: 10 * minute });
await app.setTimeout({ script: 10 * minute });
try {
  console.log(`load average at the start: ${load()} (${os.cpus().length} cores)`);
  await app.waitUntil(() => app.execute((n) => window.__velmoraAutomation?.editor()?.el?.value.length === n, doc.length), {
    timeout: 5 * minute,
    interval: 200,
  });
  await previewSettled((fn) => app.execute(fn));
  await app.execute(readFileSync(process.env.BENCH_REFERENCE, 'utf8'));

  const time = async (which) => {
    const answer = await app.executeAsync((which, done) => {
      const status = () => document.querySelector('[data-testid="status-message"]');
      const subject = () =>
        new Promise((resolve, reject) => {
          // The status line drops a message a while after it came (it then shows the autosave's age):
          // a copy is timed from a line without the copy's message.
          const copied = () => (status()?.textContent ?? '').includes('复制排版 HTML');
          const start = () => {
            if (copied()) return void setTimeout(start, 50);
            const button = document.querySelector('button[title^="按「"][title$="格式一键复制"]');
            if (!button) return reject(new Error('no copy button'));
            const t = performance.now();
            const watch = new MutationObserver(() => {
              const text = status()?.textContent ?? '';
              if (text.includes('复制失败')) {
                watch.disconnect();
                reject(new Error(text));
              } else if (copied()) {
                watch.disconnect();
                resolve(performance.now() - t);
              }
            });
            watch.observe(status(), { childList: true, subtree: true, characterData: true });
            button.click();
          };
          start();
        });
      const reference = async () => {
        const text = window.__velmoraAutomation.editor().el.value;
        const t = performance.now();
        const html = window.__copyReference(text);
        if (html.length < text.length / 2) throw new Error('the reference rendered ' + html.length + ' characters');
        return performance.now() - t;
      };
      (which === 'subject' ? subject() : reference()).then(
        (ms) => done({ ms }),
        (e) => done({ error: String(e) }),
      );
    }, which);
    if (answer.error) throw new Error(answer.error);
    return answer.ms;
  };
  await time('subject');
  await time('reference');
  const out = [];
  for (let i = 0; i < runs; i += 1) {
    const order = i % 2 === 0 ? ['subject', 'reference'] : ['reference', 'subject'];
    const times = {};
    for (const which of order) times[which] = await time(which);
    out.push(times);
  }
  // What the clipboard holds at the end: the article's HTML.
  const held = await harness.hostInvoke(app, 'plugin:clipboard-manager|read_text');
  const text = held.ok ? String(held.value ?? '') : '';
  if (!text.includes('基准文稿') || text.length < doc.length / 2) console.log(`the clipboard holds ${text.length} characters, not the article: the figures below are wrong`);
  console.log(`pairs (ms): ${JSON.stringify(out.map((p) => ({ subject: Math.round(p.subject), reference: Math.round(p.reference) })))}`);
  console.log(
    `copy for a platform of an article of ${(Buffer.byteLength(doc) / 1e6).toFixed(1)} MB (${doc.length} code units; ${(text.length / 1e6).toFixed(1)} M characters of HTML on the clipboard), click to clipboard filled: ` +
      pairedLine(out, 'markdown-it + highlight.js rendering it', 1.5),
  );
  console.log(`load average at the end: ${load()}`);
} finally {
  await app.deleteSession().catch(() => {});
  harness.stopDriver();
}
