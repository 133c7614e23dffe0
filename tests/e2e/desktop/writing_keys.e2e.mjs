// The writer's keys in the real window: the caret moves over a long document
// (Ctrl+End lands at the very end, where typing appends, not a screen down
// inside a code fence), Home and End on a line, Page Down, and selection
// extension; the saved file holds what was typed where it was typed. Escape
// closes each popover and menu and the keys go on into the editor; Escape in
// the find bar leaves the caret at the match; a file opened after a scrolled
// one starts at its top; at the narrowest window every toolbar item can be
// clicked; a tooltip stands clear of the toolbar's other controls and is gone
// when the pointer reaches the next one (the toolkit shows none of its own);
// an in-page link clicked in the preview scrolls it to its target and never
// loads anything into the frame.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { windowTree } from './harness.mjs';
import {
  closeForGood,
  editorSelection,
  editorText,
  endSession,
  freshStorage,
  openOnFile,
  placeCaret,
  pressMod,
  processGone,
  typeKeys,
  waitFor,
} from './lifecycle_support.mjs';

const work = mkdtempSync(join(tmpdir(), 'velmora-keys-'));

/** The program's windows the X server shows (the main window, and any tooltip window of the toolkit). */
function shownProgramWindows() {
  return windowTree(['-root', '-tree'])
    .split('\n')
    .filter((l) => l.includes('("korvelle" "Korvelle")'))
    .map((l) => l.trim().split(/\s+/)[0])
    .filter((id) => {
      try {
        return execFileSync('xwininfo', ['-id', id], { encoding: 'utf8' }).includes('IsViewable');
      } catch {
        return false; // gone meanwhile
      }
    });
}

/** A toolbar button's centre on the screen, and the rectangles of all toolbar buttons in the page. */
const toolbarPlaces = (app, label) =>
  app.execute((label) => {
    const buttons = [...document.querySelectorAll('[role="toolbar"] button')].filter((b) => !b.closest('[role="menu"]'));
    const rect = (el) => {
      const r = el.getBoundingClientRect();
      return { left: r.left, top: r.top, width: r.width, height: r.height, label: el.getAttribute('aria-label') ?? el.textContent };
    };
    const own = buttons.find((b) => b.getAttribute('aria-label') === label);
    const r = own.getBoundingClientRect();
    return { x: Math.round(window.screenX + r.left + r.width / 2), y: Math.round(window.screenY + r.top + r.height / 2), buttons: buttons.map(rect) };
  }, label);

const shownTooltip = (app) =>
  app.execute(() => {
    const tip = document.querySelector('[role="tooltip"]');
    if (!tip || tip.hidden) return null;
    const r = tip.getBoundingClientRect();
    return { text: tip.textContent, left: r.left, top: r.top, width: r.width, height: r.height };
  });

const overlapping = (a, b) => a.left < b.left + b.width && b.left < a.left + a.width && a.top < b.top + b.height && b.top < a.top + a.height;

/** 2,000 lines with a code fence every 50 lines, so a caret left mid-document would type into one. */
function longDocument() {
  const lines = [];
  for (let i = 1; i <= 2000; i++) {
    if (i % 50 === 10) lines.push('```js');
    else if (i % 50 === 14) lines.push('```');
    else lines.push(`第 ${i} 行，写一点正文。`);
  }
  return `${lines.join('\n')}\n`;
}

export const tests = [
  {
    name: 'navigation keys on a 2,000-line document: Ctrl+End then typing appends at the end, Ctrl+Home at the start, Home/End, Page Down and Shift extension',
    async run({ openApp, assert, assertEqual }) {
      await freshStorage(openApp);
      const text = longDocument();
      const { app, pid, file } = await openOnFile(openApp, work, 'long.md', text);
      try {
        await placeCaret(app, 0);
        await app.keys(['Control', 'End']);
        await waitFor('the caret at the end', async () => (await editorSelection(app))[0] === text.length);
        await typeKeys(app, ['尾', '句']);
        await waitFor('the typed text at the end', async () => (await editorText(app)) === `${text}尾句`);

        await app.keys(['Control', 'Home']);
        await waitFor('the caret at the start', async () => (await editorSelection(app)).join() === '0,0');
        await typeKeys(app, ['头']);
        const withHead = `头${text}尾句`;
        await waitFor('the typed text at the start', async () => (await editorText(app)) === withHead);

        // End and Home of the first line; Shift+End selects to the line's end.
        const firstLineEnd = withHead.indexOf('\n');
        await app.keys(['End']);
        await waitFor('End at the line end', async () => (await editorSelection(app)).join() === `${firstLineEnd},${firstLineEnd}`);
        await app.keys(['Home']);
        await waitFor('Home at the line start', async () => (await editorSelection(app)).join() === '0,0');
        await app.keys(['Shift', 'End']);
        await waitFor('Shift+End selects the line', async () => (await editorSelection(app)).join() === `0,${firstLineEnd}`);

        // Page Down moves a screen on, and again from there.
        await app.keys(['ArrowLeft']);
        await app.keys(['PageDown']);
        const first = await waitFor('a screen down', async () => {
          const [at] = await editorSelection(app);
          return at > firstLineEnd ? at : null;
        });
        await app.keys(['PageDown']);
        await waitFor('another screen down', async () => (await editorSelection(app))[0] > first);

        // Ctrl+Shift+End extends the selection to the end; Ctrl+Shift+Home from the end back to the start.
        await app.keys(['Control', 'Shift', 'End']);
        await waitFor('the selection to the end', async () => (await editorSelection(app))[1] === withHead.length);
        await app.keys(['Control', 'End']);
        await app.keys(['Control', 'Shift', 'Home']);
        await waitFor('the whole document selected', async () => (await editorSelection(app)).join() === `0,${withHead.length}`);

        await app.keys(['Control', 'End']);
        await typeKeys(app, ['。']);
        await pressMod(app, 's');
        await waitFor('the file saved with both ends typed', async () => readFileSync(file, 'utf8') === `${withHead}。`);
        assert(!readFileSync(file, 'utf8').includes('```尾'), 'nothing typed into a fence');
        assertEqual(await app.execute(() => document.activeElement?.getAttribute('aria-label')), 'Markdown 正文', 'the focus stays in the editor');
      } finally {
        await closeForGood(app, pid);
      }
    },
  },
  {
    name: 'Escape closes each popover and menu, the focus goes back to the editor, and the next key types there',
    async run({ openApp, assertEqual }) {
      await freshStorage(openApp);
      const { app, pid } = await openOnFile(openApp, work, 'popovers.md', 'abc\n');
      const popovers = [
        ['表情', '[data-testid="emoji-picker"]'],
        ['自定义工具栏', '[data-testid="toolbar-customizer"]'],
        ['字号与字体', '[data-testid="display-popover"]'],
        ['发布产物', '[data-testid="writing-publish-bar"] [role="menu"]'],
        ['选平台', '[data-testid="writing-publish-bar"] [role="menu"]'],
      ];
      try {
        let typed = 'abc\n';
        for (const [label, panel] of popovers) {
          await placeCaret(app, 3);
          const button = label === '选平台'
            ? await app.$('[data-testid="writing-publish-bar"] button[aria-expanded]')
            : await app.$(`[role="toolbar"] button[aria-label="${label}"]`);
          await button.click();
          await (await app.$(panel)).waitForExist({ timeout: 8000 });
          // The focus may go into the popover: a checkbox of the customiser takes it.
          await app.execute((sel) => document.querySelector(sel)?.querySelector('input, button')?.focus(), panel);
          await app.keys(['Escape']);
          await waitFor(`${label} closed by Escape`, async () => !(await (await app.$(panel)).isExisting()));
          assertEqual(await app.execute(() => document.activeElement?.getAttribute('aria-label')), 'Markdown 正文', `the focus back in the editor after ${label}`);
          await typeKeys(app, ['x']);
          typed = `${typed.slice(0, 3)}x${typed.slice(3)}`;
          await waitFor(`the key after ${label} typed at the caret`, async () => (await editorText(app)) === typed);
          typed = (await editorText(app));
          await app.execute(() => {
            const view = window.__velmoraAutomation.editor().el.view;
            view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: 'abc\n' }, userEvent: 'input' });
          });
          typed = 'abc\n';
          await waitFor('the text reset', async () => (await editorText(app)) === typed);
        }
        // The "Aa" popover also closes on a press outside it; one popover at a time.
        await (await app.$('[role="toolbar"] button[aria-label="字号与字体"]')).click();
        await (await app.$('[data-testid="display-popover"]')).waitForExist({ timeout: 8000 });
        await (await app.$('[role="toolbar"] button[aria-label="表情"]')).click();
        await (await app.$('[data-testid="emoji-picker"]')).waitForExist({ timeout: 8000 });
        assertEqual(await (await app.$('[data-testid="display-popover"]')).isExisting(), false, 'the "Aa" popover closed when the emoji panel opened');
        await (await app.$('[data-testid="markdown-editor"]')).click();
        await waitFor('the emoji panel closed by a press outside', async () => !(await (await app.$('[data-testid="emoji-picker"]')).isExisting()));
        await (await app.$('[role="toolbar"] button[aria-label="字号与字体"]')).click();
        await (await app.$('[data-testid="display-popover"]')).waitForExist({ timeout: 8000 });
        await (await app.$('[data-testid="markdown-editor"]')).click();
        await waitFor('the "Aa" popover closed by a press outside', async () => !(await (await app.$('[data-testid="display-popover"]')).isExisting()));
      } finally {
        await closeForGood(app, pid);
      }
    },
  },
  {
    name: 'find, Escape, type: the caret stands at the current match and the typed text goes there',
    async run({ openApp, assertEqual }) {
      await freshStorage(openApp);
      const text = '第一句有目标。\n第二句也有目标。\n第三句没有。\n';
      const { app, pid } = await openOnFile(openApp, work, 'find.md', text);
      try {
        await placeCaret(app, text.length);
        await pressMod(app, 'f');
        const field = await app.$('input[aria-label="查找"]');
        await field.waitForExist({ timeout: 8000 });
        await waitFor('the focus in the find field', () => app.execute(() => document.activeElement?.getAttribute('aria-label') === '查找'));
        await typeKeys(app, ['目', '标']);
        await waitFor('the first match counted', async () => (await (await app.$('[data-testid="find-count"]')).getText()) === '1 / 2');
        await app.keys(['Enter']);
        await waitFor('the second match', async () => (await (await app.$('[data-testid="find-count"]')).getText()) === '2 / 2');
        const second = text.indexOf('目标', text.indexOf('目标') + 1);
        await app.keys(['Escape']);
        await waitFor('the bar closed', async () => !(await (await app.$('[data-testid="find-bar"]')).isExisting()));
        assertEqual(await editorSelection(app), [second, second], 'the caret at the current match');
        await typeKeys(app, ['新']);
        await waitFor('the typed text at the match', async () => (await editorText(app)) === `${text.slice(0, second)}新${text.slice(second)}`);
      } finally {
        await closeForGood(app, pid);
      }
    },
  },
  {
    name: 'a file opened after a scrolled one starts at its top, in the editor and in the preview',
    async run({ openApp, assertEqual }) {
      await freshStorage(openApp);
      const long = (name) => Array.from({ length: 600 }, (_, i) => `${name} 第 ${i + 1} 段，写一点正文。\n`).join('\n');
      const first = join(work, 'top-first.md');
      writeFileSync(first, long('甲'));
      // Opened once, so the recent list offers it.
      const earlier = await openOnFile(openApp, work, 'top-first.md', long('甲'));
      await earlier.app.execute(() => void window.__velmoraBridge.invoke('confirm_close_cmd', {})).catch(() => {});
      await waitFor('the program to end', () => processGone(earlier.pid));
      await endSession(earlier.app);

      const { app, pid } = await openOnFile(openApp, work, 'top-second.md', long('乙'));
      try {
        await placeCaret(app, 0);
        await app.keys(['Control', 'End']);
        await waitFor('the editor scrolled down', () => app.execute(() => window.__velmoraAutomation.editor().el.view.scrollDOM.scrollTop > 1000));
        await waitFor('the preview filled', () =>
          app.execute(() => (document.querySelector('[data-testid="preview-frame"]')?.contentDocument?.body?.textContent ?? '').includes('第 600 段')),
        );
        await app.execute(() => document.querySelector('[data-testid="preview-frame"]').contentWindow.scrollTo(0, 1e9));
        await waitFor('the preview scrolled down', () => app.execute(() => document.querySelector('[data-testid="preview-frame"]').contentWindow.scrollY > 1000));
        await waitFor('the recent entry', () =>
          app.execute(() => {
            const row = [...document.querySelectorAll('[data-section="最近"] button')].find((b) => b.textContent.startsWith('top-first.md'));
            if (!row) {
              const toggle = document.querySelector('[data-section="最近"] button[aria-expanded="false"]');
              toggle?.click();
              return false;
            }
            row.click();
            return true;
          }),
        );
        await waitFor('the first file shown', async () => (await editorText(app)) === long('甲'));
        await waitFor('the editor at its top', () => app.execute(() => window.__velmoraAutomation.editor().el.view.scrollDOM.scrollTop === 0));
        assertEqual(await editorSelection(app), [0, 0], 'the caret at the start');
        await waitFor('the preview of the new file', () =>
          app.execute(() => (document.querySelector('[data-testid="preview-frame"]')?.contentDocument?.body?.textContent ?? '').includes('甲 第 1 段')),
        );
        assertEqual(await app.execute(() => document.querySelector('[data-testid="preview-frame"]').contentWindow.scrollY), 0, 'the preview at its top');
      } finally {
        await closeForGood(app, pid);
      }
    },
  },
  {
    name: 'at the narrowest window every toolbar item is on screen and takes a click: none lies under the publish bar',
    async run({ openApp, assert }) {
      await freshStorage(openApp);
      const { app, pid } = await openOnFile(openApp, work, 'narrow.md', 'x\n');
      try {
        await app.setWindowSize(960, 720);
        await waitFor('the narrow window', () => app.execute(() => window.innerWidth <= 960));
        const covered = await app.execute(() => {
          const bar = document.querySelector('[role="toolbar"]');
          return [...bar.querySelectorAll('button')]
            .filter((b) => !b.closest('[role="menu"]'))
            .filter((b) => {
              const r = b.getBoundingClientRect();
              const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
              return r.right > window.innerWidth || !(hit === b || b.contains(hit));
            })
            .map((b) => b.getAttribute('aria-label') ?? b.textContent);
        });
        assert(covered.length === 0, `covered or off screen: ${covered.join(', ')}`);
        await (await app.$('[role="toolbar"] button[aria-label="侧栏"]')).click();
        await waitFor('the sidebar toggled by its button', () => app.execute(() => document.querySelector('[data-testid="sidebar"]') === null));
      } finally {
        await closeForGood(app, pid);
      }
    },
  },
  {
    name: 'a tooltip in the wrapped toolbar covers none of its other buttons and is gone when the pointer reaches the next one; the toolkit shows none',
    async run({ openApp, assert, assertEqual }) {
      await freshStorage(openApp);
      const { app, pid } = await openOnFile(openApp, work, 'tips.md', 'x\n');
      try {
        await app.setWindowSize(960, 720);
        await waitFor('the narrow window', () => app.execute(() => window.innerWidth <= 960));
        // The real pointer of the X server, as a hand moves it: the toolkit places its tooltips by it.
        // Measured once the bar has settled (its publish bar fills in after the resize).
        let last = '';
        await waitFor('the toolbar to settle', async () => {
          const now = JSON.stringify(await toolbarPlaces(app, '预览'));
          const settled = now === last;
          last = now;
          await sleep(300);
          return settled;
        }, 15000);
        const from = await toolbarPlaces(app, '导入网页');
        const to = await toolbarPlaces(app, '预览');
        assert(to.y > from.y, 'the toolbar wraps: 预览 is on the row under 导入网页');
        execFileSync('xdotool', ['mousemove', String(from.x), String(from.y)]);
        const tip = await waitFor('the tooltip of 导入网页', async () => {
          const t = await shownTooltip(app);
          return t?.text === '导入网页' ? t : null;
        });
        const covered = from.buttons.filter((b) => b.label !== '导入网页' && overlapping(tip, b)).map((b) => b.label);
        assertEqual(covered, [], 'the tooltip covers no other toolbar button');
        assertEqual(shownProgramWindows().length, 1, 'no tooltip window of the toolkit, only the program window');

        // Down to the next row in small steps; on arrival nothing of the old tooltip is over it.
        for (let i = 1; i <= 8; i++) {
          execFileSync('xdotool', ['mousemove', String(Math.round(from.x + ((to.x - from.x) * i) / 8)), String(Math.round(from.y + ((to.y - from.y) * i) / 8))]);
          await sleep(15);
        }
        const arrived = await shownTooltip(app);
        assert(arrived === null || arrived.text !== '导入网页', `the old tooltip is gone on arrival: ${JSON.stringify(arrived)}`);
        await waitFor('the tooltip of 预览', async () => (await shownTooltip(app))?.text === '预览');
        assertEqual(shownProgramWindows().length, 1, 'still no toolkit tooltip');
        execFileSync('xdotool', ['click', '1']);
        await waitFor('the click reached 预览: the preview-only view', () =>
          app.execute(() => document.querySelector('[data-testid="markdown-editor"]') === null),
        );
        assertEqual(await shownTooltip(app), null, 'the press took the tooltip away');
      } finally {
        await closeForGood(app, pid);
      }
    },
  },
  {
    name: 'an in-page link clicked in the preview scrolls the preview to its target; the frame stays the preview',
    async run({ openApp, assert, assertEqual }) {
      await freshStorage(openApp);
      const filler = Array.from({ length: 120 }, (_, i) => `第 ${i + 1} 段，填满一屏又一屏。`).join('\n\n');
      // The platform's styling keeps no ids: the heading is found by its slug.
      const text = `[跳到第二节](#second)\n\n${filler}\n\n## Second\n\n第二节的正文。\n\n${filler}\n`;
      const { app, pid } = await openOnFile(openApp, work, 'anchors.md', text);
      try {
        await waitFor('the preview filled', () =>
          app.execute(() => [...(document.querySelector('[data-testid="preview-frame"]')?.contentDocument?.querySelectorAll('h2') ?? [])].some((h) => h.textContent.trim() === 'Second')),
        );
        // A real click at the link's place on screen, inside the frame.
        const at = await app.execute(() => {
          const frameEl = document.querySelector('[data-testid="preview-frame"]');
          const link = frameEl.contentDocument.querySelector('a');
          const f = frameEl.getBoundingClientRect();
          const r = link.getBoundingClientRect();
          return { x: Math.round(f.left + r.left + Math.min(10, r.width / 2)), y: Math.round(f.top + r.top + r.height / 2) };
        });
        await app.action('pointer').move({ x: at.x, y: at.y, origin: 'viewport' }).down().up().perform();
        await waitFor('the preview scrolled to the target', () =>
          app.execute(() => {
            const win = document.querySelector('[data-testid="preview-frame"]').contentWindow;
            const target = [...win.document.querySelectorAll('h2')].find((h) => h.textContent.trim() === 'Second');
            return win.scrollY > 0 && Math.abs(target.getBoundingClientRect().top) < 60;
          }),
        );
        const state = await app.execute(() => {
          const win = document.querySelector('[data-testid="preview-frame"]').contentWindow;
          return { href: win.location.href, preview: win.document.body.textContent.includes('第二节的正文') };
        });
        assertEqual(state.href.replace(/#.*$/, ''), 'about:srcdoc', 'the frame still holds its own document');
        assert(state.preview, 'the preview still shows the document');
        assert(!(await app.execute(() => document.querySelector('[data-testid="preview-frame"]').contentDocument.querySelector('#root, [data-testid="toolbar"]'))), 'no application page inside the frame');
      } finally {
        await closeForGood(app, pid);
      }
    },
  },
];
