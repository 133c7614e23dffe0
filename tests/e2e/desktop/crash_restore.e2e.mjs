// Unsaved work outlives a crash: the page's web process, or the whole
// program, is killed 2 s after the last key (after the autosave), and the
// next start shows the typed text again.
import { mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import {
  askToClose,
  bannerText,
  closeForGood,
  editorText,
  endSession,
  freshStorage,
  pageText,
  processGone,
  sessionWindow,
  typeAtEnd,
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

export const tests = Object.entries(victims).map(([victim, kill]) => ({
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
