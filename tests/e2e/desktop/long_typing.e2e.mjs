// A long document in the real window. Its first frame draws the text and only
// the boxes of the bars around it: the bars come right after, and the text
// stands where it stands under the bars of a short note, with its caret. The page follows a
// burst of keys only once the typing pauses: the first key still shows the
// unsaved mark, a toolbar press or a shortcut right after the keys works on
// every key typed, and after the pause the preview shows the typed words.
import { mkdtempSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { closeForGood, editorText, freshStorage, openOnFile, placeCaret, pressMod, typeKeys, waitFor as waitWithin } from './lifecycle_support.mjs';

const work = mkdtempSync(join(tmpdir(), 'velmora-long-typing-'));

// A loaded machine converts 400 K slowly: wide room for each wait.
const waitFor = (what, cond, timeout = 30_000) => waitWithin(what, cond, timeout);

// 400,000 code units of paragraphs in two scripts: well past a short document.
const paragraph = (i) => `第${i}段，一些字 and some words in a paragraph of its own.\n\n`;
const longDocument = Array.from({ length: 9000 }, (_, i) => paragraph(i)).join('').slice(0, 400_000);
const middle = longDocument.indexOf('\n\n', 200_000);

const previewText = (app) => app.execute(() => document.querySelector('iframe[title="预览"]')?.contentDocument?.body?.innerText ?? '');
const around = (text, at, words) => text.slice(at - 10, at + words.length + 10);

// Where the text and each bar stand in the window.
const placesOf = (app) =>
  app.execute(() =>
    Object.fromEntries(
      ['mode-switcher', 'toolbar', 'status-bar', 'editor-section'].map((id) => {
        const box = document.querySelector(`[data-testid="${id}"]`)?.getBoundingClientRect();
        return [id, box ? [box.top, box.height] : null];
      }),
    ),
  );

export const tests = [
  {
    name: 'a long document opens with its bars where a short note has them, the text in the same place',
    async run({ openApp, assertEqual }) {
      await freshStorage(openApp);
      let { app, pid } = await openOnFile(openApp, work, 'short.md', 'a short note\n');
      let short;
      try {
        await waitFor('the bars', async () => Object.values(await placesOf(app)).every((place) => place !== null));
        short = await placesOf(app);
      } finally {
        await closeForGood(app, pid);
      }
      ({ app, pid } = await openOnFile(openApp, work, 'opened.md', longDocument));
      try {
        await waitFor('the bars', async () => Object.values(await placesOf(app)).every((place) => place !== null));
        assertEqual(await placesOf(app), short, 'each bar and the text where they stand for a short note');
        assertEqual(await app.execute(() => document.querySelectorAll('[data-testid="toolbar-stand-in"], [data-testid="app-root"] > [aria-hidden="true"]').length), 0, 'no box left standing in for a bar');
        // The caret and selection are drawn a frame after the text: the text has the keys and shows its caret.
        await waitFor('the caret drawn in the focused text', () =>
          app.execute(() => document.activeElement?.classList.contains('cm-content') === true && !!document.querySelector('.cm-cursorLayer .cm-cursor')),
        );
      } finally {
        await closeForGood(app, pid);
      }
    },
  },
  {
    name: 'a long document: the first key shows the unsaved mark, a press right after a burst of keys works on all of them, the preview follows after the pause',
    async run({ openApp, assertEqual }) {
      await freshStorage(openApp);
      const { app, pid } = await openOnFile(openApp, work, 'long.md', longDocument);
      try {
        await placeCaret(app, middle);
        await typeKeys(app, ['x']);
        await waitFor('the unsaved mark', async () => (await app.execute(() => document.querySelector('[data-testid="status-saved"]')?.textContent)) === '● 未保存');

        // The keys and the press come as one stream, as a writer's fingers give them.
        const words = 'typed fast';
        await typeKeys(app, [...words]);
        await (await app.$('[data-testid="toolbar"] button[aria-label="加粗"]')).click();
        let expected = longDocument.slice(0, middle) + 'x' + words + '****' + longDocument.slice(middle);
        await waitFor('the bold marks after the typed words', async () => (await editorText(app))?.length === expected.length);
        const text = await editorText(app);
        assertEqual(around(text, middle, 'x' + words + '****'), around(expected, middle, 'x' + words + '****'), 'the press works on every key typed before it');
        assertEqual(text === expected, true, 'the whole text as typed');

        await waitFor('the typed words in the preview', async () => (await previewText(app)).includes(`x${words}`), 120_000);

        // A shortcut right after the keys saves them all.
        await typeKeys(app, [...' then saved']);
        await pressMod(app, 's');
        expected = expected.slice(0, middle + 1 + words.length + 2) + ' then saved' + expected.slice(middle + 1 + words.length + 2);
        const file = join(work, 'long.md');
        await waitFor('the saved file', async () => readFileSync(file, 'utf8').length === expected.length);
        assertEqual(readFileSync(file, 'utf8') === expected, true, 'the file holds every key typed before Ctrl+S');
      } finally {
        await closeForGood(app, pid);
      }
    },
  },
];
