// A megabyte of Markdown headings pasted into the writing editor, with the
// sidebar's outline showing, once kept the page busy for a quarter of an hour
// drawing a row for each of 70,000 headings. Now the outline shows its first
// rows and a line counting the rest, the page and the host answer within a
// bound, and a row still puts the caret on its heading.
import { mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { closeForGood, openOnFile, pasteText, waitFor } from './lifecycle_support.mjs';

const work = mkdtempSync(join(tmpdir(), 'velmora-headings-'));
const count = 70_000;
const marker = 'ENDOFPASTE';
// Far above what a loaded machine takes for the paste and the outline, far below the minutes the freeze took.
const bound = 60_000;

/** Resolves with what `run` gives, or fails once `ms` have passed: a held page answers late, not never. */
function within(what, ms, run) {
  let timer;
  return Promise.race([
    run().finally(() => clearTimeout(timer)),
    new Promise((_, reject) => (timer = setTimeout(() => reject(new Error(`${what} took over ${ms} ms`)), ms))),
  ]);
}

export const tests = [
  {
    name: 'a paste of 70,000 headings: the outline lists its first rows and counts the rest, the page and the host answer, a row jumps to its heading',
    async run({ openApp, assert, assertEqual, hostInvoke }) {
      const { app, pid } = await openOnFile(openApp, work, 'start.md', '');
      try {
        const text = Array.from({ length: count }, (_, i) => `## 标题 ${i + 1}\n\n正文一句。\n\n`).join('') + `${marker}\n`;
        assert(text.length > 1_000_000, `a megabyte pasted: ${text.length}`);
        const pasted = Date.now();
        await pasteText(app, text);
        const left = `还有 ${count - 500} 个标题没列出`;
        const shown = await within('the outline of the paste', bound, () =>
          waitFor(
            'the outline of the paste',
            () =>
              app.execute(
                (left, marker) => {
                  const more = document.querySelector('[data-testid="outline-more"]')?.textContent ?? '';
                  const value = window.__velmoraAutomation.editor()?.el?.value ?? '';
                  if (!more.includes(left) || !value.endsWith(`${marker}\n`)) return null;
                  // The rows go on the page a batch at a time, the page drawn between.
                  const rows = document.querySelectorAll('[data-testid="outline-entry"]').length;
                  return rows < 500 ? null : { rows, more };
                },
                left,
                marker,
              ),
            bound,
          ),
        );
        assertEqual(shown.rows, 500, 'the rows drawn');
        const answer = await within('a host command', 10_000, () => hostInvoke(app, 'home_dir_cmd', {}));
        assert(answer.ok && typeof answer.value === 'string', `the host answers: ${JSON.stringify(answer)}`);
        assertEqual(await within('a page evaluation', 10_000, () => app.execute(() => 1 + 1)), 2, 'the page answers');
        const took = Date.now() - pasted;
        if (process.env.VELMORA_E2E_VERBOSE) console.log(`     drawn and answered ${took} ms after the paste`);
        assert(took < bound, `drawn and answered ${took} ms after the paste`);

        await app.execute(() =>
          [...document.querySelectorAll('[data-testid="outline-entry"]')].find((e) => e.textContent === '标题 500').click(),
        );
        const offset = text.indexOf('## 标题 500\n');
        await within('the jump', bound, () =>
          waitFor('the caret on the heading', () =>
            app.execute((at) => {
              const el = window.__velmoraAutomation.editor().el;
              return el.selectionStart === at && el.selectionEnd === at;
            }, offset),
          ),
        );
      } finally {
        await closeForGood(app, pid);
      }
    },
  },
];
