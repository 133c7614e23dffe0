// The writer's road in the real window: a file from the command line, typed
// into and saved with Ctrl+S; the overwrite question when the file changed
// behind the program's back; the close prompt over unsaved work; and the
// restored draft at the next start.
import { mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import {
  askToClose,
  bannerText,
  closeForGood,
  dialogCalls,
  editorText,
  freshStorage,
  overwriteQuestion,
  pageText,
  pageTitle,
  pressMod,
  processGone,
  scriptDialogs,
  sessionWindow,
  stopScriptingDialogs,
  typeAtEnd,
  waitFor,
} from './lifecycle_support.mjs';

const work = mkdtempSync(join(tmpdir(), 'velmora-lifecycle-'));

export const tests = [
  {
    name: 'a file from the command line, typed into and saved with Ctrl+S; a file changed elsewhere asks before it is overwritten',
    async run({ openApp, assertEqual, assert }) {
      await freshStorage(openApp);
      const file = join(work, 'road.md');
      writeFileSync(file, '# Road\n');
      scriptDialogs({ message: ['Cancel', 'Ok'] });
      const app = await openApp([file]);
      const { pid } = await sessionWindow();
      try {
        await waitFor('the file in the editor', async () => (await editorText(app)) === '# Road\n');
        await waitFor('the title of the opened file', async () => (await pageTitle(app)) === 'road.md — Vel Velmora v2.1.1');

        await typeAtEnd(app, 'typed here');
        await waitFor('the dirty mark', async () => (await pageTitle(app)).startsWith('\u25CF '));
        await pressMod(app, 's');
        await waitFor('the text on disk', () => readFileSync(file, 'utf8') === '# Road\ntyped here');
        await waitFor('the dirty mark gone', async () => !(await pageTitle(app)).startsWith('\u25CF '));
        assertEqual(dialogCalls('message'), [], 'no question when the file still holds what was opened');

        // Changed behind the program's back: the first answer declines, the second overwrites.
        writeFileSync(file, 'changed elsewhere\n');
        await typeAtEnd(app, ' more');
        await pressMod(app, 's');
        await waitFor('the overwrite question', () => dialogCalls('message').length === 1);
        assertEqual(dialogCalls('message')[0].args.message, overwriteQuestion, 'the question asked');
        await sleep(300);
        assertEqual(readFileSync(file, 'utf8'), 'changed elsewhere\n', 'declined: nothing written');
        assert((await pageTitle(app)).startsWith('\u25CF '), 'declined: still dirty');

        await pressMod(app, 's');
        await waitFor('the second question', () => dialogCalls('message').length === 2);
        await waitFor('the overwrite', () => readFileSync(file, 'utf8') === '# Road\ntyped here more');
      } finally {
        stopScriptingDialogs();
        await closeForGood(app, pid);
      }
    },
  },
  {
    name: 'closing over unsaved work shows the close prompt; "不保存，直接关闭" ends the program; the next start restores the draft',
    async run({ openApp, assertEqual, assert }) {
      await freshStorage(openApp);
      const file = join(work, 'close.md');
      writeFileSync(file, 'saved line\n');
      const first = await openApp([file]);
      const { win, pid } = await sessionWindow();
      try {
        await waitFor('the file in the editor', async () => (await editorText(first)) === 'saved line\n');
        await typeAtEnd(first, 'unsaved words');
        // The draft is written 1.2 s after the last key.
        await sleep(1800);
        askToClose(win);
        const prompt = await first.$('[role="dialog"][aria-label="还有没保存的改动"]');
        await prompt.waitForExist({ timeout: 8000 });
        assertEqual(processGone(pid), false, 'the window stays while the prompt is shown');
        const discard = await first.$('button=不保存，直接关闭');
        await discard.click().catch(() => {});
        await waitFor('the program to end', () => processGone(pid));
      } finally {
        if (!processGone(pid)) await closeForGood(first, pid);
        else await first.deleteSession().catch(() => {});
      }
      assertEqual(readFileSync(file, 'utf8'), 'saved line\n', 'the file was not written');

      const second = await openApp();
      const again = await sessionWindow();
      try {
        await waitFor('the restored text', async () => (await editorText(second)) === 'saved line\nunsaved words');
        assert((await pageText(second)).includes(bannerText), 'the restored-draft banner is shown');
        await waitFor('the dirty mark of a restored draft', async () => (await pageTitle(second)) === '\u25CF close.md — Vel Velmora v2.1.1');
      } finally {
        await closeForGood(second, again.pid);
      }
    },
  },
];
