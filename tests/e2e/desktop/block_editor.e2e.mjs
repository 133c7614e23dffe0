// The publish mode's block editor in the real window, in the board's editor
// module edited inside: a paragraph typed into
// (WebKit's own editing, whatever markup its Enter inserts) and saved changes
// the file in that block only; Ctrl+Z with the caret still in the field takes
// the edit back and the field shows it. Markdown openers typed at the start of
// a paragraph stay text of that paragraph, with the caret where it was.
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { closeForGood, editorText, freshStorage, sessionWindow, waitFor } from './lifecycle_support.mjs';
import { editInside } from './canvas_support.mjs';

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

/** The field showing `text`, focused, with the caret at its start. */
async function caretAtStart(app, text) {
  const ok = await app.execute(
    (sel, text) => {
      const field = [...document.querySelectorAll(sel)].find((f) => f.textContent === text);
      if (!field) return false;
      field.focus();
      const range = document.createRange();
      range.selectNodeContents(field);
      range.collapse(true);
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

/** The focused field's text, the caret's offset in it, and whether the floating bar is shown. */
async function caretState(app) {
  return app.execute(() => {
    const field = document.activeElement;
    const selection = window.getSelection();
    if (!field?.hasAttribute('data-rich-field') || !selection || selection.rangeCount === 0) return null;
    const range = document.createRange();
    range.setStart(field, 0);
    range.setEnd(selection.anchorNode, selection.anchorOffset);
    return { text: field.textContent, caret: range.toString().length, bar: document.querySelector('[data-canvas-bar]') !== null };
  });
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
  {
    name: 'three backticks and "# " typed at the start of paragraphs keep them paragraphs, the caret where it was typed, the rest of the saved file as it was',
    async run({ openApp, assert, assertEqual }) {
      await freshStorage(openApp);
      const base = mkdtempSync(join(tmpdir(), 'velmora-blocks-'));
      const file = join(base, '开头.md');
      const head = '# 标题\n\n';
      const tail = '\n\n- 列表\n\n> 引用\n';
      const source = `${head}第一段\n\n第二段${tail}`;
      writeFileSync(file, source);
      const app = await openApp([file]);
      const { pid } = await sessionWindow();
      try {
        await waitFor('the document', async () => (await editorText(app)) === source, 20_000);
        await app.keys(['Control', '3']);
        await waitFor('the block editor with the document', async () => (await fieldTexts(app)).includes('第二段'), 20_000);
        await editInside(app);
        await caretAtStart(app, '第一段');
        // One call per key: the driver sends a run of the same key as one press.
        for (const key of '``` ') await app.keys([key]);
        await waitFor('the backticks in the field', async () => (await fieldTexts(app)).some((t) => /^```\s第一段$/.test(t)), 10_000);
        await caretAtStart(app, '第二段');
        await app.keys([...'# ']);
        const state = await waitFor('the marks in the field', async () => {
          const now = await caretState(app);
          return now && /^#\s第二段$/.test(now.text) ? now : null;
        }, 10_000);
        // Still the same paragraph field, the caret after the marks, the bar over the block.
        assertEqual(state.caret, 2, 'the caret after the typed marks');
        assert(state.bar, 'the floating bar is still shown');
        await app.keys([...'了']);
        await waitFor('typing goes on where the caret was', async () => (await caretState(app))?.text.replace(/\s/, ' ') === '# 了第二段', 10_000);
        await app.keys(['Control', 's']);
        const saved = await waitFor('the saved file', () => {
          const text = readFileSync(file, 'utf8');
          return text.includes('了第二段') ? text : null;
        }, 20_000);
        assert(saved.startsWith(head) && saved.endsWith(tail), `the blocks around are as they were: ${JSON.stringify(saved)}`);
        const types = await app.execute((text) => window.__velmoraBlocks.parseBlocks(text).map((b) => b.type), saved);
        assertEqual(types.join(' '), 'heading paragraph paragraph list quote', 'the saved file read back');
        const middle = saved.slice(head.length, saved.length - tail.length).replace(/&nbsp;/g, ' ').replace(/\u00a0/g, ' ');
        assertEqual(middle, '\u200b``` 第一段\n\n\u200b# 了第二段', 'the paragraphs hold the typed marks as text');
      } finally {
        await closeForGood(app, pid);
        rmSync(base, { recursive: true, force: true });
      }
    },
  },
];
