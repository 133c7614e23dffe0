// The publish mode's block editor in the real window, in the board's editor
// module edited inside: a paragraph typed into
// (WebKit's own editing, whatever markup its Enter inserts) and saved changes
// the file in that block only; Ctrl+Z with the caret still in the field takes
// the edit back and the field shows it.
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { closeForGood, editorText, freshStorage, sessionWindow, waitFor } from './lifecycle_support.mjs';

// Touching blocks, a list item continued, a lazy quote line: the kinds of
// text a careless round trip through the blocks would render differently.
const before = '# 标题\n正文紧贴标题\n\n- 甲\n  续行\n- 乙\n\n';
const edited = '第二段落。';
const after = '\n\n> 引用\n懒续行\n\n```js\nlet a  =  1;\n```\n';
const original = `${before}${edited}${after}`;
const fieldSelector = '[data-block-type="paragraph"] [data-rich-field]';

async function fieldTexts(app) {
  return app.execute((sel) => [...document.querySelectorAll(sel)].map((f) => f.textContent), fieldSelector);
}

/** The field showing `text`, focused, with the caret at its end. */
async function caretAtEnd(app, text) {
  const ok = await app.execute(
    (sel, text) => {
      const field = [...document.querySelectorAll(sel)].find((f) => f.textContent === text);
      if (!field) return false;
      field.focus();
      const range = document.createRange();
      range.selectNodeContents(field);
      range.collapse(false);
      const selection = window.getSelection();
      selection.removeAllRanges();
      selection.addRange(range);
      return document.activeElement === field;
    },
    fieldSelector,
    text,
  );
  if (!ok) throw new Error(`no focused field showing ${text}`);
}

/** A double click on the editor module's header, as a writer gives it; the module is then edited inside. */
async function editInside(app) {
  const at = await app.execute(() => {
    const header = document.querySelector('[data-module-id="m-first"]')?.firstElementChild;
    if (!header) return null;
    const r = header.getBoundingClientRect();
    return { x: Math.round(r.left + r.width / 3), y: Math.round(r.top + r.height / 2) };
  });
  if (!at) throw new Error('no editor module on the board');
  const inside = () =>
    app.execute(() => document.querySelector('[data-module-id="m-first"]')?.getAttribute('data-module-mode') === 'inside');
  // On a loaded machine the driver can send the second click after the
  // desktop's double-click time, and the two clicks are two single ones: the
  // double click is given again, up to three times.
  for (let attempt = 1; ; attempt++) {
    await app.action('pointer').move({ origin: 'viewport', ...at }).down().up().pause(60).down().up().perform();
    try {
      await waitFor('the editor module edited inside', inside, attempt < 3 ? 5000 : 8000);
      return;
    } catch (e) {
      if (attempt === 3) throw e;
    }
  }
}

export const tests = [
  {
    name: 'typing into a paragraph and pressing Enter changes the saved file in that block only; Ctrl+Z restores it',
    async run({ openApp, assert, assertEqual }) {
      await freshStorage(openApp);
      const base = mkdtempSync(join(tmpdir(), 'velmora-blocks-'));
      const file = join(base, '区块.md');
      writeFileSync(file, original);
      const app = await openApp([file]);
      const { pid } = await sessionWindow();
      try {
        // Opening the document shows it in the writing mode first.
        await waitFor('the document', async () => (await editorText(app)) === original, 20_000);
        await app.keys(['Control', '3']);
        await waitFor('the block editor with the document', async () => (await fieldTexts(app)).includes(edited), 20_000);
        // The editor sits in the board's first module: a double click on its header edits it inside.
        await editInside(app);
        await caretAtEnd(app, edited);
        await app.keys([...'more']);
        await app.keys(['Enter']);
        await app.keys([...'next']);
        await waitFor('the edit in the field', async () => (await fieldTexts(app)).some((t) => t.includes('more') && t.includes('next')), 10_000);
        await app.keys(['Control', 's']);
        const saved = await waitFor('the saved file', () => {
          const text = readFileSync(file, 'utf8');
          return text !== original && text.includes('next') ? text : null;
        }, 20_000);
        assert(saved.startsWith(before), `the text before the paragraph is unchanged: ${JSON.stringify(saved)}`);
        assert(saved.endsWith(after), `the text after the paragraph is unchanged: ${JSON.stringify(saved)}`);
        const block = saved.slice(before.length, saved.length - after.length);
        assert(/^第二段落。more(?:<br>|<div>|<p>)/.test(block) && block.includes('next'), `the paragraph holds the typing and the break: ${JSON.stringify(block)}`);

        // The caret is still in the field: the shell's undo, step by step
        // (typing under load may make more than one step).
        for (let k = 0; k < 12; k++) {
          await app.keys(['Control', 'z']);
          await sleep(80);
        }
        await waitFor('the field to show the text as it was', async () => (await fieldTexts(app)).includes(edited), 10_000);
        // Leaving the field must not write the typing back.
        await app.execute(() => document.activeElement?.blur());
        await sleep(200);
        assert((await fieldTexts(app)).includes(edited), 'the field still shows the old text after leaving it');
        await app.keys(['Control', 's']);
        await waitFor('the file saved as it was', () => readFileSync(file, 'utf8') === original, 20_000);
        assertEqual(readFileSync(file, 'utf8'), original, 'the file after undo and save');
      } finally {
        await closeForGood(app, pid);
        rmSync(base, { recursive: true, force: true });
      }
    },
  },
];
