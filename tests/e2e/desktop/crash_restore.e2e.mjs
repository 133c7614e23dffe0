// Unsaved work outlives a crash: the page's web process, or the whole
// program, is killed 2 s after the last key (after the autosave), and the
// next start shows the typed text again; a long document too, edited twice,
// whose draft is kept in parts.
import { mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import {
  askToClose,
  bannerText,
  closeForGood,
  editorSelection,
  editorText,
  endSession,
  freshStorage,
  pageText,
  placeCaret,
  processGone,
  sessionWindow,
  typeAtEnd,
  typeKeys,
  waitFor,
  webProcesses,
} from './lifecycle_support.mjs';

const work = mkdtempSync(join(tmpdir(), 'velmora-crash-'));

const victims = {
  'the web process': async ({ win, pid }) => {
    const pages = webProcesses(pid);
    if (pages.length === 0) throw new Error('the page has no web process');
    for (const p of pages) process.kill(p, 'SIGKILL');
    await waitFor('the web process to end', () => pages.every(processGone));
    // A window whose page has died closes at once.
    await sleep(200);
    askToClose(win);
    await waitFor('the program to end', () => processGone(pid));
  },
  'the whole program': async ({ pid }) => {
    process.kill(pid, 'SIGKILL');
    await waitFor('the program to end', () => processGone(pid));
  },
};

const crashes = Object.entries(victims).map(([victim, kill]) => ({
  name: `${victim} killed 2 s after the last key: the typed text comes back at the next start`,
  async run({ openApp, assert }) {
    await freshStorage(openApp);
    const file = join(work, `${victim.replace(/\s+/g, '-')}.md`);
    writeFileSync(file, 'on disk\n');
    const first = await openApp([file]);
    const session = await sessionWindow();
    try {
      await waitFor('the file in the editor', async () => (await editorText(first)) === 'on disk\n');
      await typeAtEnd(first, 'typed before the crash');
      await sleep(2000);
      await kill(session);
    } finally {
      await endSession(first);
    }

    const second = await openApp();
    const again = await sessionWindow();
    try {
      await waitFor('the typed text', async () => (await editorText(second)) === 'on disk\ntyped before the crash');
      assert((await pageText(second)).includes(bannerText), 'the restored-draft banner is shown');
    } finally {
      await closeForGood(second, again.pid);
    }
  },
}));

// 400,000 code units of lines in two scripts: the draft is written in parts.
const longDocument = Array.from({ length: 18_000 }, (_, i) => `第${i}行，一些字 and some words\n`).join('').slice(0, 400_000);

const longCrash = {
  name: 'a long document typed into at two places, the program killed 2 s after the last key: all of it comes back',
  async run({ openApp, assert, assertEqual, kill }) {
    await freshStorage(openApp);
    const file = join(work, 'long.md');
    writeFileSync(file, longDocument);
    const first = await openApp([file]);
    const session = await sessionWindow();
    const early = longDocument.indexOf('\n', 100_000);
    const late = longDocument.indexOf('\n', 300_000);
    try {
      await waitFor('the file in the editor', async () => (await editorText(first))?.length === longDocument.length, 60_000);
      // Each edit is seen in its place before the crash, so a failure later is the restore's.
      const typeAt = async (at, words) => {
        await waitFor(`the caret at ${at}`, async () => {
          await placeCaret(first, at);
          const [start, end] = await editorSelection(first);
          return start === at && end === at;
        });
        // One key at a time, each seen in its place before the next: a burst of synthesized keys into a long
        // document can land out of order in this engine (a key seen after the ones typed behind it), which is
        // not what this test is about.
        const typed = () => first.execute((at, n) => window.__velmoraAutomation.editor().el.value.slice(at, at + n), at, words.length);
        for (let i = 0; i < words.length; i++) {
          await typeKeys(first, [words[i]]);
          await waitFor(`"${words.slice(0, i + 1)}" at ${at}`, async () => (await typed()).startsWith(words.slice(0, i + 1)), 30_000).catch(async (e) => {
            throw new Error(`${e.message}; the text there: ${JSON.stringify(await typed())}`);
          });
        }
      };
      await typeAt(late, 'late words');
      // The first draft is written whole; the second edit changes one of its parts.
      await sleep(2000);
      await typeAt(early, 'early words');
      await sleep(2000);
      await kill(session);
    } finally {
      await endSession(first);
    }
    const expected = longDocument.slice(0, early) + 'early words' + longDocument.slice(early, late) + 'late words' + longDocument.slice(late);
    const second = await openApp();
    const again = await sessionWindow();
    try {
      await waitFor('the restored text', async () => (await editorText(second))?.length === expected.length, 60_000);
      const restored = await editorText(second);
      // Told by where it first differs: the texts are too long to print.
      let at = 0;
      while (at < expected.length && restored[at] === expected[at]) at++;
      assertEqual(restored.slice(at - 40, at + 40), expected.slice(at - 40, at + 40), `both edits in their places (first difference at ${at} of ${expected.length})`);
      assert((await pageText(second)).includes(bannerText), 'the restored-draft banner is shown');
      const parts = await second.execute(() => Object.keys(localStorage).filter((k) => k.startsWith('velmora-draftpart-')).length);
      assert(parts > 1, `the draft was kept in parts (${parts})`);
    } finally {
      await closeForGood(second, again.pid);
    }
  },
};

// Keys typed faster than a long document's text reaches the root component: each lands where it was typed.
const burst = {
  name: 'a burst of keys typed into a long document lands in order, at two places',
  async run({ openApp, assertEqual }) {
    await freshStorage(openApp);
    const file = join(work, 'burst.md');
    writeFileSync(file, longDocument);
    const app = await openApp([file]);
    const session = await sessionWindow();
    try {
      await waitFor('the file in the editor', async () => (await editorText(app))?.length === longDocument.length, 60_000);
      let expected = longDocument;
      for (const [at, words] of [[longDocument.indexOf('\n', 300_000), 'late words typed fast'], [longDocument.indexOf('\n', 100_000), 'early words typed fast']]) {
        await waitFor(`the caret at ${at}`, async () => {
          await placeCaret(app, at);
          const [start, end] = await editorSelection(app);
          return start === at && end === at;
        });
        await typeKeys(app, [...words]);
        expected = expected.slice(0, at) + words + expected.slice(at);
        await waitFor(`the text holding "${words}"`, async () => (await editorText(app))?.length === expected.length, 30_000);
        // The text settles (the root component's render after the frame) and stays as typed.
        await sleep(1500);
        const text = await editorText(app);
        assertEqual(text.slice(at - 10, at + words.length + 10), expected.slice(at - 10, at + words.length + 10), `"${words}" where it was typed`);
        assertEqual(text === expected, true, 'the whole text as typed');
      }
    } finally {
      await closeForGood(app, session.pid);
    }
  },
};

export const tests = [
  ...crashes,
  { ...longCrash, run: (harness) => longCrash.run({ ...harness, kill: victims['the whole program'] }) },
  burst,
];
