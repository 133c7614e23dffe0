// Words are not lost and failures are seen, in the real window: a close
// inside the autosave delay, several drafts at one start, a start file beside
// another file's draft, a long start file shown with nothing of the welcome
// text beside it, a failed open, undo after the switcher's AI button, and the
// dark theme without a light pane.
import { mkdirSync, mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { captureWindow, lightnessGrid } from './harness.mjs';
import {
  askToClose,
  bannerText,
  closeForGood,
  dialogCalls,
  editorSelector,
  editorText,
  endSession,
  freshStorage,
  pageText,
  pressMod,
  processGone,
  scriptDialogs,
  sessionWindow,
  stopScriptingDialogs,
  typeAtEnd,
  waitFor,
} from './lifecycle_support.mjs';

const autosaveDelayMs = 1200;
const work = mkdtempSync(join(tmpdir(), 'velmora-mends-'));
const artifacts = process.env.VELMORA_ARTIFACTS ?? '/tmp';

/** Lets the window close with local storage as the page left it. */
async function closeKeepingStorage(app, pid) {
  await app.execute(() => void window.__velmoraBridge.invoke('confirm_close_cmd', {})).catch(() => {});
  await waitFor('the program to end', () => processGone(pid));
  await endSession(app);
}

/** Starts the program once to put records into its local storage. */
async function seedStorage(openApp, records) {
  const app = await openApp();
  const { pid } = await sessionWindow();
  // The empty first document's autosave runs once after the delay and removes
  // the untitled draft it finds clean: the records go in after it has run.
  // Its draft is also written when the page goes away, which would put its
  // own document over the seeded records: the seeding page writes nothing
  // more once they are in.
  await (await app.$('[data-testid="app-root"]')).waitForExist({ timeout: 30000 });
  await sleep(3 * autosaveDelayMs);
  await app.execute((records) => {
    localStorage.clear();
    for (const [key, value] of Object.entries(records)) localStorage.setItem(key, JSON.stringify(value));
    for (const name of ['setItem', 'removeItem', 'clear']) Storage.prototype[name] = () => {};
  }, records);
  await closeKeepingStorage(app, pid);
}

const recentFile = (path) => ({ path, name: path.split('/').pop(), createdAt: 1, lastModifiedAt: 1, lastOpenedAt: 1 });
const draftOf = (path, content, savedAt) => ({ path, name: path ? path.split('/').pop() : '未命名.md', content, savedAt, dirty: true });

async function waitingText(app) {
  return app.execute(() => document.querySelector('[data-testid="waiting-drafts"]')?.textContent ?? null);
}

async function toWritingMode(app) {
  const root = await app.$('[data-testid="app-root"]');
  await root.waitForExist({ timeout: 10000 });
  await app.keys(['Control', '2']);
  await app.waitUntil(async () => (await root.getAttribute('data-shell-mode')) === 'writing', {
    timeout: 5000,
    timeoutMsg: 'writing mode after Ctrl+2',
  });
  return root;
}

export const tests = [
  {
    name: 'typed inside the autosave delay, then "不保存，直接关闭": the next start restores every word',
    async run({ openApp, assertEqual, assert }) {
      await freshStorage(openApp);
      const file = join(work, 'quick-close.md');
      writeFileSync(file, 'saved line\n');
      const first = await openApp([file]);
      const { win, pid } = await sessionWindow();
      let typed = '';
      try {
        await waitFor('the file in the editor', async () => (await editorText(first)) === 'saved line\n');
        await typeAtEnd(first, 'typed');
        typed = 'typed';
        askToClose(win);
        await (await first.$('button=不保存，直接关闭')).waitForExist({ timeout: 8000 });
        // Words typed while the prompt is shown, and the discard pressed in the
        // same breath: the autosave's 1.2 s have not run out. The draft is read
        // right before the press to make sure; on a slow machine, again.
        for (let attempt = 1; ; attempt++) {
          const word = ` word${attempt}`;
          await (await first.$(editorSelector)).addValue(word);
          typed += word;
          const pressed = await first
            .execute(
              (key, word) => {
                const held = JSON.parse(localStorage.getItem(key) ?? 'null')?.content ?? '';
                if (held.endsWith(word)) return false;
                const discard = [...document.querySelectorAll('button')].find((b) => b.textContent === '不保存，直接关闭');
                setTimeout(() => discard.click(), 0);
                return true;
              },
              `velmora-draft-${file}`,
              word,
            )
            .catch(() => true);
          if (pressed) break;
          assert(attempt < 5, 'the discard could not be pressed inside the autosave delay');
        }
        await waitFor('the program to end', () => processGone(pid));
      } finally {
        if (!processGone(pid)) await closeForGood(first, pid);
        else await first.deleteSession().catch(() => {});
      }
      assertEqual(readFileSync(file, 'utf8'), 'saved line\n', 'the file was not written');

      const second = await openApp();
      const again = await sessionWindow();
      try {
        await waitFor('the restored text', async () => (await editorText(second)) === `saved line\n${typed}`);
        assert((await pageText(second)).includes(bannerText), 'the restored-draft banner is shown');
      } finally {
        await closeForGood(second, again.pid);
      }
    },
  },
  {
    name: "two restorable drafts at one start (a file's and untitled work): one is shown, the other offered, neither lost",
    async run({ openApp, assertEqual, assert }) {
      const file = join(work, 'two-drafts.md');
      writeFileSync(file, 'file on disk\n');
      await seedStorage(openApp, {
        'markdown-recent-files': [recentFile(file)],
        [`velmora-draft-${file}`]: draftOf(file, 'file on disk\nunsaved file words', 2),
        'velmora-draft-unsaved': draftOf(null, 'untitled words', 1),
      });
      scriptDialogs({ message: ['Ok'] });
      const app = await openApp();
      const { pid } = await sessionWindow();
      try {
        await toWritingMode(app);
        await waitFor('the file draft', async () => (await editorText(app)) === 'file on disk\nunsaved file words');
        await waitFor('the other draft offered', async () => (await waitingText(app))?.includes('未命名.md'));
        await (await app.$('button=打开草稿')).click();
        await waitFor('the untitled draft', async () => (await editorText(app)) === 'untitled words');
        assertEqual(dialogCalls('message').length, 1, 'asked once before replacing the restored draft');
        await waitFor('the file draft offered in its turn', async () => (await waitingText(app))?.includes('two-drafts.md'));
        const stored = await app.execute(
          (key) => [JSON.parse(localStorage.getItem(key) ?? 'null')?.content, JSON.parse(localStorage.getItem('velmora-draft-unsaved') ?? 'null')?.content],
          `velmora-draft-${file}`,
        );
        assertEqual(stored, ['file on disk\nunsaved file words', 'untitled words'], 'both drafts still stored');
        assert(readFileSync(file, 'utf8') === 'file on disk\n', 'the file untouched');
      } finally {
        stopScriptingDialogs();
        await closeForGood(app, pid);
      }
    },
  },
  {
    name: "a file named at start comes first, without a question; another file's draft stays offered",
    async run({ openApp, assertEqual }) {
      const other = join(work, 'other.md');
      const started = join(work, 'started.md');
      writeFileSync(other, 'other on disk\n');
      writeFileSync(started, 'started on disk\n');
      await seedStorage(openApp, {
        'markdown-recent-files': [recentFile(other)],
        [`velmora-draft-${other}`]: draftOf(other, 'other, unsaved', 2),
      });
      scriptDialogs({ message: ['Cancel'] });
      const app = await openApp([started]);
      const { pid } = await sessionWindow();
      try {
        await waitFor('the start file', async () => (await editorText(app)) === 'started on disk\n');
        await waitFor('the other draft offered', async () => (await waitingText(app))?.includes('other.md'));
        await sleep(300);
        assertEqual(dialogCalls('message'), [], 'no replace question');
        assertEqual(await editorText(app), 'started on disk\n', 'still the start file');
      } finally {
        stopScriptingDialogs();
        await closeForGood(app, pid);
      }
    },
  },
  {
    name: 'a long file named at start is all the first screens show: the writing mode, no welcome text in the preview, outline or count before its own conversion',
    async run({ openApp, assert, assertEqual }) {
      await freshStorage(openApp);
      const file = join(work, 'long-start.md');
      const firstLine = '# 开头的标题 start heading';
      const text = `${firstLine}\n\n` + 'Some **bold** text, 一些中文内容，还有 `code`。\n\n'.repeat(3000);
      writeFileSync(file, text);
      const app = await openApp([file]);
      const { pid } = await sessionWindow();
      try {
        // Read in the page in the frame the file's text first shows, well before its conversion (about 120,000
        // characters) comes back from the worker: what stood beside it then.
        const seen = await app.executeAsync((line, done) => {
          const look = () => {
            const el = window.__velmoraAutomation?.editor()?.el;
            if (!el || !el.value.startsWith(line)) return requestAnimationFrame(look);
            const frame = document.querySelector('iframe[title="预览"]');
            done({
              mode: document.querySelector('[data-testid="app-root"]')?.getAttribute('data-shell-mode') ?? null,
              preview: frame?.contentDocument?.body?.textContent ?? '',
              outline: [...document.querySelectorAll('[data-testid="outline-entry"]')].map((e) => e.textContent),
              count: document.querySelector('[data-testid="status-chars"]')?.textContent ?? '',
            });
          };
          look();
        }, firstLine);
        assertEqual(seen.mode, 'writing', 'the writing mode');
        assert(!seen.preview.includes('Velmora 写稿'), `no welcome text in the preview: ${seen.preview.slice(0, 80)}`);
        assert(!seen.outline.some((e) => e.includes('Velmora 写稿') || e.includes('它做了什么')), `no welcome outline: ${seen.outline}`);
        // Nothing counted yet, or the file's own count (some 39,000) when its conversion was quicker.
        const counted = Number.parseInt(seen.count, 10);
        assert(counted === 0 || counted > 30000, `no welcome count: ${seen.count}`);
        await waitFor(
          'the file in the preview',
          () => app.execute(() => document.querySelector('iframe[title="预览"]').contentDocument.body.textContent.includes('start heading')),
          30000,
        );
      } finally {
        await closeForGood(app, pid);
      }
    },
  },
  {
    name: 'a start file that does not exist: the alert says why nothing opened',
    async run({ openApp, assert }) {
      await freshStorage(openApp);
      const missing = join(work, 'no-such-file.md');
      const app = await openApp([missing]);
      const { pid } = await sessionWindow();
      try {
        const alert = await app.$('[role="alert"]');
        await alert.waitForDisplayed({ timeout: 8000 });
        const text = await alert.getText();
        assert(text.includes(`打不开这个文件：${missing}`) && text.includes('文件不存在'), `alert text: ${text}`);
        mkdirSync(artifacts, { recursive: true });
        await app.executeAsync((done) => requestAnimationFrame(() => requestAnimationFrame(() => done())));
        captureWindow(join(artifacts, 'velmora-failed-open.png'));
      } finally {
        await closeForGood(app, pid);
      }
    },
  },
  {
    name: 'after "AI" and Escape the editing keys work: Ctrl+Z undoes the last burst of typing',
    async run({ openApp, assertEqual }) {
      await freshStorage(openApp);
      const file = join(work, 'undo.md');
      writeFileSync(file, 'base\n');
      const app = await openApp([file]);
      const { pid } = await sessionWindow();
      try {
        const root = await toWritingMode(app);
        await waitFor('the file in the editor', async () => (await editorText(app)) === 'base\n');
        // Two bursts more than the merge window apart are two undo steps.
        await typeAtEnd(app, 'one');
        await sleep(1000);
        await (await app.$(editorSelector)).addValue('two');
        await (await app.$('button=AI')).click();
        await waitFor('the AI dialog', async () => (await root.getAttribute('data-overlay-open')) === 'true');
        await app.keys(['Escape']);
        await waitFor('no overlay after Escape', async () => (await root.getAttribute('data-overlay-open')) === 'false');
        await pressMod(app, 'z');
        await waitFor('the last burst undone', async () => (await editorText(app)) === 'base\none');
        await pressMod(app, 'z');
        assertEqual(await waitFor('the first burst undone', async () => (await editorText(app)) === 'base\n'), true, 'undo');
      } finally {
        await closeForGood(app, pid);
      }
    },
  },
  {
    name: 'the dark theme leaves no light pane: the writing view with its preview half, photographed',
    async run({ openApp, assert }) {
      await freshStorage(openApp);
      const app = await openApp();
      const { pid } = await sessionWindow();
      try {
        await toWritingMode(app);
        await (await app.$(editorSelector)).waitForExist({ timeout: 5000 });
        await (await app.$('[data-testid="preview-section"]')).waitForExist({ timeout: 5000 });
        await (await app.$('button[aria-label="明暗"]')).click();
        await waitFor('the dark class', () => app.execute(() => document.documentElement.classList.contains('dark')));
        await app.executeAsync((done) => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(done, 100))));
        mkdirSync(artifacts, { recursive: true });
        const file = join(artifacts, 'velmora-dark-writing.png');
        assert(captureWindow(file) > 8, 'a rendered window');
        // Text is light in the dark theme but thin: a cell mostly light is a light surface. The
        // preview's page is white paper in either theme (it shows the article as the platform will):
        // cells that touch it do not count.
        const grid = lightnessGrid(file, 24, 16);
        const paper = await app.execute(() => {
          const r = document.querySelector('[data-testid="preview-section"]').getBoundingClientRect();
          return { left: r.left / innerWidth, right: r.right / innerWidth, top: r.top / innerHeight, bottom: r.bottom / innerHeight };
        });
        const onPaper = (x, y) => (x + 1) / 24 > paper.left && x / 24 < paper.right && (y + 1) / 16 > paper.top && y / 16 < paper.bottom;
        const light = grid
          .flatMap((row, y) => row.map((v, x) => [x, y, v]))
          .filter(([x, y, v]) => v > 0.6 && !onPaper(x, y));
        assert(light.length === 0, `light cells (x, y, lightness): ${JSON.stringify(light.map(([x, y, v]) => [x, y, +v.toFixed(2)]))}`);
        // Back to the light theme (dark -> system -> light), as the next tests expect.
        await (await app.$('button[aria-label="明暗"]')).click();
        await (await app.$('button[aria-label="明暗"]')).click();
      } finally {
        await closeForGood(app, pid);
      }
    },
  },
];
