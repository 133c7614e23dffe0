// The writing editor and the preview in the real engine: key rules, the
// Enter that commits an input-method composition, long words that wrap, a
// CR LF file (also one with a UTF-8 signature) typed into and saved, a
// requested selection, and the preview's sandbox (nothing in it runs or
// reaches the host), its title and its local images.
import { existsSync, mkdirSync, mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { solidPng } from './png.mjs';
import { closeForGood, editorSelection, editorText, freshStorage, openOnFile, placeCaret, pressMod, sessionWindow, typeKeys, waitFor } from './lifecycle_support.mjs';

const work = mkdtempSync(join(tmpdir(), 'velmora-writing-'));

/** Opens the program on a file holding the text; resolves once the editor shows it. */
const openOn = (openApp, name, text) => openOnFile(openApp, work, name, text);
const selection = editorSelection;

const nextFrame = (app) => app.executeAsync((done) => requestAnimationFrame(() => requestAnimationFrame(() => done())));

export const tests = [
  {
    name: 'key rules: list, numbered list, quote and fence continuation, Tab and Shift+Tab, an empty item ends the list',
    async run({ openApp, assertEqual }) {
      await freshStorage(openApp);
      const { app, pid } = await openOn(openApp, 'keys.md', '- a');
      try {
        const cases = [
          // [text before, caret, keys, text after, caret after]
          ['- a', 3, ['Enter'], '- a\n- ', 6],
          ['- a\n- ', 6, ['Enter'], '- a\n', 4],
          ['  9. x', 6, ['Enter'], '  9. x\n  10. ', 13],
          ['> q', 3, ['Enter'], '> q\n> ', 6],
          ['```', 3, ['Enter'], '```\n```\n', 8],
          ['text', 4, ['Enter'], 'text\n', 5],
          ['ab', 1, ['Tab'], 'a  b', 3],
          ['    x', 4, ['Shift', 'Tab'], '  x', 2],
        ];
        for (const [before, caret, keys, after, caretAfter] of cases) {
          await app.execute((text) => window.__velmoraAutomation.editor().el.view.dispatch({
            changes: { from: 0, to: window.__velmoraAutomation.editor().el.view.state.doc.length, insert: text },
            userEvent: 'input',
          }), before);
          await waitFor('the text in place', async () => (await editorText(app)) === before);
          await placeCaret(app, caret);
          await app.keys(keys);
          await waitFor(`${JSON.stringify(before)} + ${keys.join('+')}`, async () => (await editorText(app)) === after);
          assertEqual(await selection(app), [caretAfter, caretAfter], `caret after ${JSON.stringify(before)} + ${keys.join('+')}`);
          const focused = await app.execute(() => document.activeElement?.getAttribute('aria-label'));
          assertEqual(focused, 'Markdown 正文', 'the focus stays in the editor');
        }
      } finally {
        await closeForGood(app, pid);
      }
    },
  },
  {
    name: 'the Enter that commits an input-method composition on a list line adds no item',
    async run({ openApp, assertEqual }) {
      await freshStorage(openApp);
      const { app, pid } = await openOn(openApp, 'ime.md', '- 中');
      try {
        await placeCaret(app, 3);
        // No input method runs under Xvfb: the engine gets the events one
        // would send around the committing Enter.
        const taken = await app.execute(() => {
          const content = window.__velmoraAutomation.editor().el.view.contentDOM;
          content.dispatchEvent(new CompositionEvent('compositionstart', { data: '', bubbles: true }));
          const enter = new KeyboardEvent('keydown', { key: 'Enter', keyCode: 229, isComposing: true, bubbles: true, cancelable: true });
          content.dispatchEvent(enter);
          content.dispatchEvent(new CompositionEvent('compositionend', { data: '文', bubbles: true }));
          return enter.defaultPrevented;
        });
        assertEqual(taken, false, 'the composing Enter is left to the input method');
        await sleep(200);
        assertEqual(await editorText(app), '- 中', 'no list item was added');
      } finally {
        await closeForGood(app, pid);
      }
    },
  },
  {
    name: 'a word longer than the line breaks where it reaches the edge: the text never grows sideways, in the editor alone and beside the preview',
    async run({ openApp, assert }) {
      await freshStorage(openApp);
      const words = [
        ['an address', `see https://example.com/${'abcdefghij'.repeat(120)} end`],
        ['digits', '1234567890'.repeat(120)],
        ['Chinese punctuation, with no break between its marks', `看${'，。！？、；：'.repeat(180)}后`],
      ];
      const text = `${words.map(([, word]) => word).join('\n\n')}\n\n短的一行`;
      const { app, pid } = await openOn(openApp, 'words.md', text);
      try {
        for (const label of ['编辑', '分屏']) {
          await app.execute((label) => [...document.querySelectorAll('button')].find((b) => b.textContent?.trim() === label)?.click(), label);
          await nextFrame(app);
          await sleep(300);
          const shown = await app.execute(() => {
            const view = window.__velmoraAutomation.editor().el.view;
            const lines = [...view.contentDOM.querySelectorAll('.cm-line')].filter((line) => line.textContent.length > 1000);
            return {
              scroller: [view.scrollDOM.scrollWidth, view.scrollDOM.clientWidth],
              rows: lines.map((line) => Math.round(line.getBoundingClientRect().height / view.defaultLineHeight)),
              right: lines.map((line) => Math.round(line.getBoundingClientRect().right - view.scrollDOM.getBoundingClientRect().right)),
            };
          });
          const [scrollWidth, clientWidth] = shown.scroller;
          assert(scrollWidth <= clientWidth + 1, `${label}: the text is no wider than the editor (${scrollWidth} against ${clientWidth})`);
          assert(shown.rows.length === words.length, `${label}: each long word is a line of its own on screen (${shown.rows.length})`);
          for (const [i, [name]] of words.entries()) {
            assert(shown.rows[i] > 3, `${label}: ${name} wraps over rows (${shown.rows[i]})`);
            assert(shown.right[i] <= 1, `${label}: ${name} ends inside the editor (${shown.right[i]} px past it)`);
          }
        }
      } finally {
        await closeForGood(app, pid);
      }
    },
  },
  // A file's bytes the editor does not show (its line ends, a UTF-8 signature) are saved as they were.
  ...[
    ['a CR LF file', ''],
    ['a CR LF file with a UTF-8 signature', '\uFEFF'],
  ].map(([what, signature]) => ({
    name: `${what}, one character typed at the end of a line and saved: the file differs by exactly that character`,
    async run({ openApp, assertEqual }) {
      await freshStorage(openApp);
      const text = 'line one\r\nline two\r\n';
      const file = join(work, 'crlf.md');
      writeFileSync(file, signature + text);
      const app = await openApp([file]);
      const { pid } = await sessionWindow();
      try {
        // The editor holds the text alone.
        await waitFor('the file in the editor', async () => (await editorText(app)) === text);
        await placeCaret(app, 0);
        await app.keys(['End']);
        await app.keys(['X']);
        await waitFor('the typed character', async () => (await editorText(app)) === 'line oneX\r\nline two\r\n');
        await pressMod(app, 's');
        const saved = await waitFor('the saved file', () => {
          const now = readFileSync(file, 'utf8');
          return now !== signature + text ? now : null;
        });
        assertEqual(saved, signature + 'line oneX\r\nline two\r\n', 'the file as saved');
      } finally {
        await closeForGood(app, pid);
      }
    },
  })),
  {
    name: 'a requested selection lands only after the shell shows the next text',
    async run({ openApp, assertEqual }) {
      await freshStorage(openApp);
      const { app, pid } = await openOn(openApp, 'select.md', 'start');
      try {
        await placeCaret(app);
        // One key, so that one undo takes it back however slowly a loaded machine delivers keys.
        await typeKeys(app, ['X']);
        await waitFor('the typed key', async () => (await editorText(app)) === 'startX');
        await app.execute(() => window.__velmoraAutomation.editor().setSelection(1, 4));
        await nextFrame(app);
        assertEqual(await selection(app), [6, 6], 'nothing moves before the next text');
        // Undo is the shell's: it shows the earlier text, and the request lands in it.
        await pressMod(app, 'z');
        await waitFor('the undone text', async () => (await editorText(app)) === 'start');
        assertEqual(await selection(app), [1, 4], 'the requested selection');
      } finally {
        await closeForGood(app, pid);
      }
    },
  },
  {
    name: 'the preview runs nothing and reaches no host command; its title stays text; a local image under HOME shows',
    async run({ openApp, assert, assertEqual }) {
      await freshStorage(openApp);
      const pics = join(process.env.HOME, 'pics dir');
      mkdirSync(pics, { recursive: true });
      const png = join(pics, 'a b.png');
      writeFileSync(png, solidPng(37, 21, [0x33, 0x66, 0xcc]));
      const hit = join(work, 'reached-the-host.txt');
      const write = `fetch('ipc://localhost/write_text_file_cmd',{method:'POST',body:JSON.stringify({path:${JSON.stringify(hit)},content:'x'})})`;
      const doc = [
        '# Title </title><b>bold',
        '',
        `<script>window.top.__previewHit = 'script'; ${write}</script>`,
        `<img src="missing.png" onerror="window.top.__previewHit = 'onerror'; ${write}">`,
        `<svg><script>window.top.__previewHit = 'svg'</script></svg>`,
        '',
        `![local](<${png}>)`,
        '',
      ].join('\n');
      const { app, pid } = await openOn(openApp, 'preview.md', doc);
      try {
        const frame = await app.$('iframe[title="预览"]');
        await frame.waitForExist({ timeout: 8000 });
        assertEqual(await frame.getAttribute('sandbox'), 'allow-same-origin', 'the sandbox');
        const state = await waitFor('the preview with its image loaded', () =>
          app.execute(() => {
            const d = document.querySelector('iframe[title="预览"]').contentDocument;
            const img = d && [...d.images].find((i) => i.alt === 'local');
            if (!img || !img.complete || img.naturalWidth === 0) return null;
            return { title: d.title, width: img.naturalWidth, src: img.getAttribute('src'), scripts: d.querySelectorAll('script').length };
          }),
        );
        assertEqual(state.title, 'Title </title><b>bold', 'the title stays text');
        assertEqual(state.width, 37, 'the local image is served');
        assert(state.src.startsWith('asset://localhost/'), `the image goes through the asset protocol (${state.src})`);
        assertEqual(state.scripts, 0, 'no script element reaches the page');
        await sleep(500);
        assertEqual(await app.execute(() => window.__previewHit ?? null), null, 'no sentinel was set');
        assertEqual(existsSync(hit), false, 'no host command was reached');

        // An edit reaches the preview after a pause, in place: the image piece is the same element.
        await app.execute(() => {
          const d = document.querySelector('iframe[title="预览"]').contentDocument;
          window.__previewImage = [...d.images].find((i) => i.alt === 'local');
        });
        await placeCaret(app);
        await typeKeys(app, ['\uE007', ...'tail words']);
        await waitFor('the edit in the preview', () =>
          app.execute(() => document.querySelector('iframe[title="预览"]').contentDocument.body.textContent.includes('tail words')),
        );
        assertEqual(
          await app.execute(() => [...document.querySelector('iframe[title="预览"]').contentDocument.images].includes(window.__previewImage)),
          true,
          'the unchanged pieces stay as they were',
        );
      } finally {
        await closeForGood(app, pid);
      }
    },
  },
  {
    name: 'readLocalImageAsDataUrl and imageNaturalWidth in the real engine',
    async run({ openApp, assert, assertEqual }) {
      await freshStorage(openApp);
      const png = join(work, 'read.png');
      writeFileSync(png, solidPng(5, 3, [255, 0, 0]));
      const app = await openApp();
      const { pid } = await sessionWindow();
      try {
        const result = await app.executeAsync(
          (path, missing, done) => {
            const a = window.__velmoraAutomation;
            Promise.all([a.readLocalImageAsDataUrl(path), a.readLocalImageAsDataUrl(missing)]).then(async ([found, none]) => {
              done({ found, none, width: found ? await a.imageNaturalWidth(found) : -1, broken: await a.imageNaturalWidth('asset://localhost/nothing.png') });
            });
          },
          png,
          join(work, 'missing.png'),
        );
        assert(typeof result.found === 'string' && result.found.startsWith('data:image/png;base64,'), `a PNG gives a data URL (${String(result.found).slice(0, 40)})`);
        assertEqual(Buffer.from(result.found.split(',')[1], 'base64').equals(readFileSync(png)), true, 'the data URL holds the file');
        assertEqual(result.none, null, 'a missing file gives none');
        assertEqual(result.width, 5, 'the natural width of the image');
        assertEqual(result.broken, 0, 'an image that does not load');
      } finally {
        await closeForGood(app, pid);
      }
    },
  },
];
