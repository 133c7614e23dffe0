// Saved work never comes back as unsaved, and unsaved work always has its
// draft: a save as leaves no draft under the old name, a new document once
// saved is not offered again at the next start, local versions filling the
// store leave room for the draft of a new edit, and Ctrl+S straight after a
// key writes exactly the text in the editor.
import { mkdtempSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { quitApp } from './harness.mjs';
import {
  askToClose,
  bannerText,
  clickButton,
  closeForGood,
  dialogCalls,
  editorText,
  endSession,
  freshStorage,
  openOnFile,
  pageText,
  placeCaret,
  pressMod,
  processGone,
  recordStatuses,
  scriptDialogs,
  sessionWindow,
  statusSaying,
  stopScriptingDialogs,
  typeAtEnd,
  waitFor,
} from './lifecycle_support.mjs';

const work = mkdtempSync(join(tmpdir(), 'velmora-lost-work-'));
const waitingStrip = '还有一份没保存的草稿';
// The autosave writes 1.2 s after the last change.
const afterAutosave = 2000;

// The WebDriver code of the Control key.
const ctrlKey = '\uE009';

function fingerprint(text) {
  let h = 0x811c9dc5;
  for (let i = 0; i < text.length; i++) h = Math.imul(h ^ text.charCodeAt(i), 0x01000193);
  return `${text.length}:${h >>> 0}`;
}

/** What the next start shows: no restored draft, no waiting draft. */
async function assertNothingStale(openApp, assert, what) {
  const app = await openApp();
  const { pid } = await sessionWindow();
  try {
    // The start-up choice is made before the first render; give the strips a moment to appear if they would.
    await sleep(800);
    const text = await pageText(app);
    assert(!text.includes(bannerText), `${what}: no restored-draft banner at the next start`);
    assert(!text.includes(waitingStrip), `${what}: no waiting-draft strip at the next start`);
  } finally {
    await closeForGood(app, pid);
  }
}

// The ways a new document is given its first path.
const untitledSaves = {
  'Ctrl+S': async (app) => pressMod(app, 's'),
  'Ctrl+Shift+S': async (app) => app.keys(['Control', 'Shift', 's']),
  '"保存并关闭"': async (app, win) => {
    askToClose(win);
    await waitFor('the close prompt', async () => (await pageText(app)).includes('还有没保存的改动'));
    await clickButton(app, '保存并关闭', '[role="dialog"]');
  },
};

export const tests = [
  {
    name: 'save as then restart: the old name keeps no draft, its file is untouched, nothing is offered',
    async run({ openApp, assert, assertEqual }) {
      await freshStorage(openApp);
      const saved = join(work, 'b.md');
      const { app, file } = await openOnFile(openApp, work, 'a.md', 'a text\n');
      try {
        await typeAtEnd(app, 'typed for b');
        // The draft of a.md is written with the typed text before the save as.
        await sleep(afterAutosave);
        scriptDialogs({ save: [saved] });
        await recordStatuses(app);
        await app.keys(['Control', 'Shift', 's']);
        await statusSaying(app, '已另存为', 30_000);
        assertEqual(readFileSync(saved, 'utf8'), 'a text\ntyped for b', 'b.md holds the text');
        assertEqual(readFileSync(file, 'utf8'), 'a text\n', 'a.md is untouched');
        const drafts = await app.execute(() => Object.keys(localStorage).filter((k) => k.startsWith('velmora-draft-')));
        assertEqual(drafts.filter((k) => k.endsWith('a.md')), [], 'no draft under the old name');
        await sleep(afterAutosave);
      } finally {
        stopScriptingDialogs();
        await quitApp(app);
      }
      await assertNothingStale(openApp, assert, 'after a save as');
      assertEqual(readFileSync(file, 'utf8'), 'a text\n', 'a.md is still untouched');
    },
  },
  ...Object.entries(untitledSaves).map(([how, save]) => ({
    name: `a new document saved with ${how}, then restart: the untitled draft is gone, nothing stale opens`,
    async run({ openApp, assert, assertEqual }) {
      await freshStorage(openApp);
      const saved = join(work, `new-${how.replace(/\W+/g, '')}.md`);
      // A file first, so the program is in writing mode; then a new document.
      const { app } = await openOnFile(openApp, work, 'before-new.md', 'a file\n');
      const { win, pid } = await sessionWindow();
      try {
        await pressMod(app, 'n');
        await waitFor('the new document', async () => (await editorText(app)) === '');
        await typeAtEnd(app, 'new words');
        await sleep(afterAutosave);
        const untitled = await app.execute(() => localStorage.getItem('velmora-draft-unsaved'));
        assert(untitled !== null && untitled.includes('new words'), 'the untitled draft was written before the save');
        scriptDialogs({ save: [saved] });
        await recordStatuses(app);
        await save(app, win);
        await waitFor('the file written', () => {
          try {
            return readFileSync(saved, 'utf8') === 'new words';
          } catch {
            return false;
          }
        });
        if (how === '"保存并关闭"') await waitFor('the program to end', () => processGone(pid));
        else {
          await statusSaying(app, '已另存为', 30_000);
          await sleep(afterAutosave);
          await quitApp(app);
        }
      } finally {
        stopScriptingDialogs();
        await endSession(app);
      }
      await assertNothingStale(openApp, assert, `after ${how}`);
    },
  })),
  {
    name: 'versions filling the store, then a crash mid-edit: the draft is restored and saved without a false question',
    async run({ openApp, assert, assertEqual }) {
      await freshStorage(openApp);
      const { app, file, pid } = await openOnFile(openApp, work, 'crash.md', 'on disk\n');
      try {
        // Versions as an earlier build left them: long files saved twenty times each, until the store refuses more.
        const lists = await app.execute(() => {
          let written = 0;
          for (let file = 1; file <= 40; file++) {
            const list = Array.from({ length: 20 }, (_, i) => ({
              at: file * 100 + i,
              name: `${file}.md`,
              content: `第${file}篇第${i}次`.padEnd(60000, '字'),
            })).reverse();
            try {
              localStorage.setItem(`markdown-versions-/old/${file}.md`, JSON.stringify(list));
              written += 1;
            } catch {
              // Full: one more copy of 120 kB would not fit either.
              for (let i = 20; i > 0; i--) {
                try {
                  localStorage.setItem(`markdown-versions-/old/${file}.md`, JSON.stringify(list.slice(0, i)));
                } catch {
                  continue;
                }
                break;
              }
              break;
            }
          }
          return written;
        });
        assert(lists >= 2, `the store was filled with versions (${lists} full lists)`);
        await typeAtEnd(app, 'typed with a full store');
        await sleep(afterAutosave);
        const draft = await app.execute((key) => localStorage.getItem(key), `velmora-draft-${file}`);
        assert(draft !== null && draft.includes('typed with a full store'), 'the draft was written into the full store');
        process.kill(pid, 'SIGKILL');
        await waitFor('the program to end', () => processGone(pid));
      } finally {
        await endSession(app);
      }

      const again = await openApp();
      const second = await sessionWindow();
      try {
        await waitFor('the restored text', async () => (await editorText(again)) === 'on disk\ntyped with a full store');
        assert((await pageText(again)).includes(bannerText), 'the restored-draft banner is shown');
        scriptDialogs({ message: ['Cancel'] });
        await placeCaret(again);
        await pressMod(again, 's');
        await waitFor('the restored text saved', () => readFileSync(file, 'utf8') === 'on disk\ntyped with a full store');
        assertEqual(dialogCalls('message'), [], 'no question about a change on disk nobody made');
      } finally {
        stopScriptingDialogs();
        await closeForGood(again, second.pid);
      }
    },
  },
  {
    name: 'Ctrl+S right after a key on a 1 MB document writes the editor text, 50 rounds',
    async run({ openApp, assertEqual }) {
      await freshStorage(openApp);
      const line = 'A long line of the document, written again and again to make a megabyte.\n';
      const text = line.repeat(Math.ceil((1 << 20) / line.length));
      const { app, pid } = await openOnFile(openApp, work, 'long.md', text);
      const file = join(work, 'long.md');
      try {
        await placeCaret(app);
        const wrong = [];
        for (let round = 0; round < 50; round++) {
          const key = String.fromCharCode(97 + (round % 26));
          // One key, then Ctrl+S at once, in one stream of input as a writer's fingers give it.
          await app.action('key').down(key).up(key).down(ctrlKey).down('s').up('s').up(ctrlKey).perform();
          const settled = await waitFor(
            `round ${round}: the save`,
            async () => {
              // A megabyte is compared by fingerprint: the page's text does not cross the driver whole.
              const [shown, title] = await app.execute(() => {
                const text = window.__velmoraAutomation.editor()?.el?.value ?? '';
                let h = 0x811c9dc5;
                for (let i = 0; i < text.length; i++) h = Math.imul(h ^ text.charCodeAt(i), 0x01000193);
                return [`${text.length}:${h >>> 0}`, document.title];
              });
              return shown === fingerprint(readFileSync(file, 'utf8')) && !title.startsWith('●') ? { ok: true } : null;
            },
            8000,
          ).catch(() => ({ ok: false }));
          if (!settled.ok) wrong.push(round);
        }
        assertEqual(wrong, [], 'rounds whose file differs from the editor (or whose ● stayed)');
      } finally {
        await closeForGood(app, pid);
      }
    },
  },
];
