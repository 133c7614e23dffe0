// Shared by the document lifecycle tests: the program's windows and
// processes, closes asked for the way a window manager asks, the dialog test
// double, and the editor of the page.
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';

export const editorSelector = '[data-testid="markdown-editor"] [aria-label="Markdown 正文"]';
export const bannerText = '上次关掉时还有没保存的改动，已经给你恢复了。';
export const overwriteQuestion = '磁盘上这份已经不是我们打开时的样子了（可能在别的编辑器里改过）。直接覆盖？';

import { quitApp } from './harness.mjs';

export { askToClose, webProcesses } from './harness.mjs';

export async function waitFor(what, cond, timeout = 8000) {
  const end = Date.now() + timeout;
  let last;
  while (Date.now() < end) {
    try {
      last = await cond();
      if (last) return last;
    } catch (e) {
      last = e;
    }
    await sleep(50);
  }
  throw new Error(`timed out waiting for ${what} (last: ${last instanceof Error ? last.message : JSON.stringify(last)})`);
}

/**
 * Every text the status line shows from now on, in order. The line clears
 * itself after a few seconds, which a poll on a busy machine can miss.
 */
export const recordStatuses = (app) =>
  app.execute(() => {
    window.__statuses = [];
    // The writing mode's status bar and the publish mode's status line alike,
    // found anew at each change: the writing mode's bar is loaded at first
    // use and takes the place of the line that stood there, so the element
    // found first can be gone by the time the status comes.
    const shown = () => document.querySelector('[data-testid="status-bar"] [role="status"]')?.textContent ?? null;
    let last = shown();
    new MutationObserver(() => {
      const now = shown();
      if (now === last) return;
      last = now;
      if (now !== null) window.__statuses.push(now);
    }).observe(document.body, { childList: true, characterData: true, subtree: true });
  });

/** The first recorded status text holding `part`. */
export const statusSaying = (app, part, timeout = 20000) =>
  waitFor(`the status "${part}"`, () => app.execute((p) => window.__statuses.find((s) => s.includes(p)) ?? null, part), timeout);

export function processGone(pid) {
  try {
    return readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].startsWith('Z');
  } catch {
    return true;
  }
}

function visibleWindows() {
  try {
    return execFileSync('xdotool', ['search', '--onlyvisible', '--classname', 'korvelle'], { encoding: 'utf8' })
      .trim()
      .split('\n')
      .filter(Boolean);
  } catch {
    return []; // xdotool answers 1 when nothing matches
  }
}

/** The window of the session just opened, and the program's process id. */
export async function sessionWindow() {
  const wins = await waitFor('the window', () => {
    const w = visibleWindows();
    return w.length > 0 ? w : null;
  });
  const win = wins[wins.length - 1];
  const pid = Number(execFileSync('xdotool', ['getwindowpid', win], { encoding: 'utf8' }).trim());
  return { win, pid };
}


export async function endSession(app) {
  try {
    await app.deleteSession();
  } catch {
    /* the program has ended already */
  }
}

/**
 * Lets the window close whatever the page holds, and waits for the program to
 * end. Local storage is emptied on the way out, so no draft or recent file of
 * ours reaches the tests that follow.
 */
export async function closeForGood(app, pid) {
  await app.execute(() => localStorage.clear()).catch(() => {});
  await quitApp(app);
  await waitFor('the program to end', () => processGone(pid));
}

/** A start with empty local storage: the previous tests' drafts and recent files are gone. */
export async function freshStorage(openApp) {
  const app = await openApp();
  const { pid } = await sessionWindow();
  await closeForGood(app, pid);
}

// --- the dialog test double of test builds --------------------------------------------

const doubleFile = () => join(process.env.XDG_RUNTIME_DIR, 'velmora-dialog-double.json');

/** Queues answers per dialog ("message": ["Ok"], ...) and forgets earlier calls. */
export function scriptDialogs(answers) {
  rmSync(doubleFile() + '.log', { force: true });
  writeFileSync(doubleFile(), JSON.stringify(answers));
}

export function dialogCalls(command) {
  const f = doubleFile() + '.log';
  if (!existsSync(f)) return [];
  return readFileSync(f, 'utf8')
    .split('\n')
    .filter(Boolean)
    .map((l) => JSON.parse(l))
    .filter((c) => !command || c.command === command);
}

export function stopScriptingDialogs() {
  rmSync(doubleFile(), { force: true });
  rmSync(doubleFile() + '.log', { force: true });
}

// --- the page --------------------------------------------------------------------------

/** Opens the program on a new file in the folder holding the text; resolves once the editor shows it. */
export async function openOnFile(openApp, folder, name, text) {
  const file = join(folder, name);
  writeFileSync(file, text);
  const app = await openApp([file]);
  const { pid } = await sessionWindow();
  await waitFor('the file in the editor', async () => (await editorText(app)) === text);
  return { app, pid, file };
}

/** The mounted editor's whole text, or null while none is mounted. */
export async function editorText(app) {
  return app.execute(() => window.__velmoraAutomation.editor()?.el?.value ?? null);
}

/** The mounted editor's selection as [start, end]. */
export async function editorSelection(app) {
  return app.execute(() => {
    const el = window.__velmoraAutomation.editor().el;
    return [el.selectionStart, el.selectionEnd];
  });
}

/** Puts the editor's caret at the offset (the end when none is given) with the focus in it. */
export async function placeCaret(app, offset) {
  const editor = await app.$(editorSelector);
  await editor.waitForExist({ timeout: 8000 });
  await app.execute((at) => {
    const el = window.__velmoraAutomation.editor().el;
    el.focus();
    const pos = at ?? el.value.length;
    el.setSelectionRange(pos, pos);
  }, offset ?? null);
}

/** Pastes `text` into the editor as the clipboard would (a paste event with the text as plain text). */
export async function pasteText(app, text) {
  await app.execute(
    (text, selector) => {
      const data = new DataTransfer();
      data.setData('text/plain', text);
      document.querySelector(selector).dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
    },
    text,
    editorSelector,
  );
}

/** Presses and releases each key in turn, as a writer types . */
export async function typeKeys(app, keys) {
  const action = app.action('key');
  for (const key of keys) action.down(key).up(key);
  await action.perform();
}

/** Types at the end of the editor's text, key by key. */
export async function typeAtEnd(app, text) {
  await placeCaret(app);
  await typeKeys(app, [...text]);
}

export async function pressMod(app, key) {
  await app.keys(['Control', key]);
}

export async function pageTitle(app) {
  return app.execute(() => document.title);
}

export async function pageText(app) {
  return app.execute(() => document.body.innerText);
}

/** Clicks the enabled button whose text is `label` inside `scope` (a selector); fails when there is none. */
export async function clickButton(app, label, scope = 'body') {
  const found = await app.execute(
    (scope, label) => {
      const root = document.querySelector(scope) ?? document;
      const target = [...root.querySelectorAll('button')].find((b) => b.textContent.trim() === label && !b.disabled);
      if (!target) return false;
      target.click();
      return true;
    },
    scope,
    label,
  );
  if (!found) throw new Error(`no enabled button "${label}" in ${scope}`);
}
