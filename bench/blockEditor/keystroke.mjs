// One keystroke in the publish mode's block editor against its reference,
// parseBlocks + serializeBlocks of the same text, in the same page of the
// real program: a document of about 20,000 characters in about 300 blocks,
// the keystroke an input event on a paragraph field in the middle, timed
// from the event to the end of the layout that follows it (the field's
// report, the list patched and serialised, the commit with its undo step,
// the text parsed again and the editor drawn). The two alternate, and each
// pair gives one ratio.
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import * as harness from '../../tests/e2e/desktop/harness.mjs';
import { pairedLine } from '../lib/ratios.mjs';

const runs = Number(process.env.RUNS ?? 40);
// The engine's clock counts whole milliseconds: each sample times this many calls.
const calls = 10;

/** About 300 blocks of every kind the editor draws, about 20,000 characters. */
function documentText() {
  const parts = [];
  let k = 0;
  const sentence = (n) => `第${n}段：这款保温杯用 316 不锈钢内胆，真空夹层，装满热水放一夜早上还烫嘴，杯盖可以单手打开，通勤路上不洒，杯身磨砂不留指纹，放进包里也不怕磕碰。`;
  while (parts.length < 300) {
    k += 1;
    switch (k % 10) {
      case 0: parts.push(`## 小标题 ${k}`); break;
      case 3: parts.push(`- 卖点 ${k} 一\n- 卖点 ${k} 二\n- 卖点 ${k} 三`); break;
      case 5: parts.push(`> 引用 ${k}：${sentence(k)}`); break;
      case 7: parts.push(`![配图 ${k}](https://img.test/${k}.png)`); break;
      case 8: parts.push(`::: tip\n提示 ${k}：${sentence(k)}\n:::`); break;
      case 9: parts.push('```js\nconst cup = { volume: 500, hours: 12 };\n```'); break;
      default: parts.push(sentence(k));
    }
  }
  return `${parts.join('\n\n')}\n`;
}

const text = documentText();
const base = mkdtempSync(join(tmpdir(), 'velmora-bench-blocks-'));
const file = join(base, 'bench.md');
writeFileSync(file, text);

await harness.startDriver();
const app = await harness.openApp([file]);
await app.setTimeout({ script: 1_800_000 });
try {
  // Opening the document shows it in the writing mode first.
  await app.waitUntil(async () => (await app.execute(() => document.querySelector('textarea')?.value ?? null)) === text, { timeout: 60_000 });
  await app.keys(['Control', '3']);
  await app.waitUntil(async () => (await app.execute(() => document.querySelectorAll('[data-block-id]').length)) > 250, { timeout: 60_000 });
  const result = await app.executeAsync(
    (text, runs, calls, done) => {
      const api = window.__velmoraBlocks;
      const settle = () => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(resolve, 30))));
      const fields = [...document.querySelectorAll('[data-block-type="paragraph"] [data-rich-field]')];
      const field = fields[Math.floor(fields.length / 2)];
      field.focus();
      const keystroke = () => {
        field.append(document.createTextNode('字'));
        field.dispatchEvent(new InputEvent('input', { bubbles: true, inputType: 'insertText', data: '字' }));
        return document.body.offsetHeight;
      };
      // The document grows by one character a keystroke: the reference reads the text as loaded.
      const reference = () => api.serializeBlocks(api.parseBlocks(text)).length;
      (async () => {
        const blocks = document.querySelectorAll('[data-block-id]').length;
        const out = [];
        // Warm both; the timing is only meaningful when the keystroke's whole
        // update is done by the time the event returns.
        const count = () => document.querySelector('[data-char-count]')?.textContent;
        const before = count();
        keystroke();
        if (count() === before) throw new Error('the keystroke was not committed within its event');
        reference();
        await settle();
        for (let i = 0; i < runs; i += 1) {
          const order = i % 2 === 0 ? ['subject', 'reference'] : ['reference', 'subject'];
          const times = {};
          for (const which of order) {
            await settle();
            const t = performance.now();
            for (let c = 0; c < calls; c += 1) {
              if (which === 'subject') keystroke();
              else reference();
            }
            times[which] = (performance.now() - t) / calls;
          }
          out.push(times);
        }
        return { blocks, out };
      })().then(done, (e) => done({ error: String(e) }));
    },
    text,
    runs,
    calls,
  );
  if (result.error) throw new Error(result.error);
  console.log(
    `block editor keystroke (${calls} calls a sample), ${text.length} characters in ${result.blocks} blocks: ` +
      pairedLine(result.out, 'parseBlocks + serializeBlocks', 3, 2),
  );
} finally {
  await app.deleteSession().catch(() => {});
  harness.stopDriver();
  rmSync(base, { recursive: true, force: true });
}
