// The writing toolbar, its keys, the emoji popover, the find bar and the
// status bar in the real window: presses that leave the focus in the editor,
// one undo step per command, find while typing goes on in its field, the
// customiser's choice across a restart, and the saved state on the bar.
import { mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { closeForGood, editorSelection, editorText, freshStorage, openOnFile, typeKeys, waitFor as waitWithin } from './lifecycle_support.mjs';
import { toggleToolbarItem } from './toolbar_support.mjs';

const work = mkdtempSync(join(tmpdir(), 'velmora-tools-'));

// Keys and clicks reach a loaded machine's page late: wide room for each wait.
const waitFor = (what, cond) => waitWithin(what, cond, 30000);
const openOn = (openApp, name, text) => openOnFile(openApp, work, name, text);
const selection = editorSelection;

const select = (app, start, end) =>
  app.execute(
    (s, e) => {
      const el = window.__velmoraAutomation.editor().el;
      el.focus();
      el.setSelectionRange(s, e);
    },
    start,
    end,
  );

const focused = (app) => app.execute(() => document.activeElement?.getAttribute('aria-label') ?? document.activeElement?.tagName);
const tool = (app, label) => app.$(`[data-testid="toolbar"] button[aria-label="${label}"]`);
const textOf = async (app, selector) => (await app.$(selector)).getText();

export const tests = [
  {
    name: 'toolbar "B" on a selected word keeps the selection and the focus; Ctrl+B then Ctrl+Z is one step',
    async run({ openApp, assertEqual }) {
      await freshStorage(openApp);
      const { app, pid } = await openOn(openApp, 'bold.md', 'one word here');
      try {
        await select(app, 4, 8);
        await (await tool(app, '加粗')).click();
        await waitFor('the bold word', async () => (await editorText(app)) === 'one **word** here');
        assertEqual(await selection(app), [6, 10], 'the word stays selected');
        assertEqual(await focused(app), 'Markdown 正文', 'the editor keeps the focus');

        // Past the history's merge window, so the key makes a step of its own.
        await sleep(900);
        await select(app, 0, 3);
        await app.keys(['Control', 'b']);
        await waitFor('Ctrl+B', async () => (await editorText(app)) === '**one** **word** here');
        await app.keys(['Control', 'z']);
        await waitFor('one undo step', async () => (await editorText(app)) === 'one **word** here');
        await app.keys(['Control', 'z']);
        await waitFor('the click undone too', async () => (await editorText(app)) === 'one word here');
        await app.keys(['Control', 'y']);
        await waitFor('redo', async () => (await editorText(app)) === 'one **word** here');
      } finally {
        await closeForGood(app, pid);
      }
    },
  },
  {
    name: 'Ctrl+F: the count and the first match while typing goes on in the field; Enter and Shift+Enter step; Escape closes',
    async run({ openApp, assertEqual }) {
      await freshStorage(openApp);
      const text = '第一行 apple\n' + '中文段落'.repeat(200) + ' Apple\n最后 APPLE';
      const { app, pid } = await openOn(openApp, 'find.md', text);
      try {
        await select(app, 0, 0);
        await app.keys(['Control', 'f']);
        const field = await app.$('input[aria-label="查找"]');
        await field.waitForExist({ timeout: 20000 });
        await waitFor('the field focused', async () => (await focused(app)) === '查找');
        assertEqual(await textOf(app, '[data-testid="find-count"]'), '无结果', 'empty field');
        await typeKeys(app, [...'appl']);
        await waitFor('the count', async () => (await textOf(app, '[data-testid="find-count"]')) === '1 / 3');
        assertEqual(await selection(app), [4, 8], 'the first match selected');
        await typeKeys(app, ['e']);
        assertEqual(await field.getValue(), 'apple', 'the next key went into the field');
        assertEqual(await editorText(app), text, 'and not into the document');
        await waitFor('the whole match', async () => JSON.stringify(await selection(app)) === JSON.stringify([4, 9]));
        const second = text.indexOf('Apple');
        await app.keys(['Enter']);
        await waitFor('2 / 3', async () => (await textOf(app, '[data-testid="find-count"]')) === '2 / 3');
        assertEqual(await selection(app), [second, second + 5], 'the second match');
        // The match after a long wrapped paragraph is on screen.
        const visible = await app.execute(() => {
          const el = window.__velmoraAutomation.editor().el;
          const rect = el.view.coordsAtPos(el.selectionStart);
          const box = el.view.scrollDOM.getBoundingClientRect();
          return rect !== null && rect.top >= box.top && rect.bottom <= box.bottom;
        });
        assertEqual(visible, true, 'the current match is scrolled into view');
        await app.keys(['Shift', 'Enter']);
        await waitFor('back to 1 / 3', async () => (await textOf(app, '[data-testid="find-count"]')) === '1 / 3');
        await app.keys(['Shift', 'Enter']);
        await waitFor('wrapped to 3 / 3', async () => (await textOf(app, '[data-testid="find-count"]')) === '3 / 3');
        assertEqual(await focused(app), '查找', 'the focus stayed in the field');
        await app.keys(['Escape']);
        await field.waitForExist({ timeout: 20000, reverse: true });
        assertEqual(await editorText(app), text, 'finding changed nothing');
      } finally {
        await closeForGood(app, pid);
      }
    },
  },
  {
    name: 'the emoji popover stays open for several picks; an item switched off in the customiser stays off after a restart',
    async run({ openApp, quitApp, assertEqual }) {
      await freshStorage(openApp);
      let { app, pid } = await openOn(openApp, 'emoji.md', 'ab');
      try {
        await select(app, 1, 1);
        await (await tool(app, '表情')).click();
        const picker = await app.$('[data-testid="emoji-picker"]');
        await picker.waitForExist({ timeout: 20000 });
        for (const emoji of ['✅', '⚠\uFE0F', '🔥']) await (await picker.$(`button[title="${emoji}"]`)).click();
        await waitFor('three emoji', async () => (await editorText(app)) === 'a✅⚠\uFE0F🔥b');
        assertEqual(await picker.isExisting(), true, 'the popover is still open');
        assertEqual(await selection(app), [6, 6], 'the caret after the last pick');

        await toggleToolbarItem(app, 'quote');
        assertEqual(await (await tool(app, '引用')).isExisting(), false, 'quote gone at once');
        await quitApp(app);
        ({ app, pid } = await openOn(openApp, 'emoji-again.md', 'x'));
        await (await tool(app, '加粗')).waitForExist({ timeout: 20000 });
        assertEqual(await (await tool(app, '引用')).isExisting(), false, 'quote still gone after the restart');
      } finally {
        await closeForGood(app, pid);
      }
    },
  },
  {
    name: 'status bar: "● 未保存" after an edit, "已保存" after Ctrl+S; its switch changes the view',
    async run({ openApp, assertEqual }) {
      await freshStorage(openApp);
      const { app, pid, file } = await openOn(openApp, 'status.md', 'text');
      try {
        const saved = '[data-testid="status-saved"]';
        assertEqual(await textOf(app, saved), '已保存', 'just opened');
        assertEqual(await app.execute(() => document.querySelector('[data-testid="status-path"]').textContent), file, 'the path');
        await select(app, 4, 4);
        await typeKeys(app, ['!']);
        await waitFor('the edit', async () => (await editorText(app)) === 'text!');
        await waitFor('unsaved', async () => (await textOf(app, saved)) === '● 未保存');
        await app.keys(['Control', 's']);
        await waitFor('saved', async () => (await textOf(app, saved)) === '已保存');

        const view = (label) => app.$(`//footer[@data-testid="status-bar"]//button[normalize-space()="${label}"]`);
        await (await view('预览')).click();
        await (await app.$('[data-testid="editor-section"]')).waitForExist({ timeout: 20000, reverse: true });
        await (await view('编辑')).click();
        await (await app.$('[data-testid="editor-section"]')).waitForExist({ timeout: 20000 });
        assertEqual(await (await app.$('[data-testid="preview-section"]')).isExisting(), false, 'write view: no preview');
        await (await view('分屏')).click();
        await (await app.$('[data-testid="preview-section"]')).waitForExist({ timeout: 20000 });
      } finally {
        await closeForGood(app, pid);
      }
    },
  },
];
