// A stored canvas far past what the board is made for (30,000 modules, 2.6 MB
// of text) once kept a start from drawing for two minutes. Now, whichever mode
// the start shows, it is drawn and the host answers while that canvas is
// stored; the board says why it shows the workbench instead; the stored text
// is left exactly as it was until the writer lets it go, and then the board
// is written as usual.
import { clickButton, closeForGood, editorSelector, sessionWindow, waitFor } from './lifecycle_support.mjs';

const moduleCount = 30_000;

function hugeWorkspace() {
  const modules = Array.from({ length: moduleCount }, (_, i) => ({
    id: `m${i}`,
    kind: 'notes',
    // Latin-1 text: WebKit counts it one byte a character, so 2.6 MB fits the 5 MiB quota.
    title: `n${i}`,
    x: (i % 200) * 40,
    y: Math.floor(i / 200) * 40,
    w: 36,
    h: 36,
    z: i + 1,
  }));
  return JSON.stringify({ modules, frames: [], edges: [], view: { x: 0, y: 0, scale: 1 }, notes: '' });
}

const storedText = (app) => app.execute(() => localStorage.getItem('velmora-workspace'));
const noticeText = (app) => app.execute(() => document.querySelector('[data-canvas-stored-notice]')?.textContent ?? null);
// Far above what a loaded machine takes to start, far below the minutes a freeze took.
const startBound = 30000;

const starts = [
  { mode: 'writing', shown: editorSelector },
  { mode: 'publish', shown: '[data-canvas-root]' },
];

export const tests = starts.map(({ mode, shown }) => ({
  name: `a 30,000-module stored canvas, start in ${mode} mode: drawn and answering, the board says what happened, the store keeps it until it is let go`,
  async run({ openApp, assert, assertEqual, hostInvoke }) {
    const app = await openApp();
    const { pid } = await sessionWindow();
    try {
      await waitFor('the start-up write', () => app.execute(() => localStorage.getItem('velmora-workspace') !== null), 60000);
      const text = hugeWorkspace();
      assert(text.length > 2_400_000, `the stored canvas is as large as the one that froze a start: ${text.length}`);
      await app.execute((text, mode) => {
        localStorage.setItem('velmora-workspace', text);
        localStorage.setItem('velmora-app-mode', mode);
        window.__velmoraLeaving = true;
        location.reload();
      }, text, mode);
      const reloaded = Date.now();
      await waitFor(
        `the ${mode} mode of the new page`,
        () => app.execute((sel) => !window.__velmoraLeaving && !!document.querySelector(sel), shown),
        startBound,
      );
      const answer = await hostInvoke(app, 'home_dir_cmd', {});
      assert(answer.ok && typeof answer.value === 'string', `the host answers: ${JSON.stringify(answer)}`);
      // A frozen page answers the polls above late rather than never: the time is what tells.
      const took = Date.now() - reloaded;
      if (process.env.VELMORA_E2E_VERBOSE) console.log(`     ${mode}: drawn and answered ${took} ms after the reload`);
      assert(took < startBound, `drawn and answered ${took} ms after the reload`);
      assert((await storedText(app)) === text, 'the stored canvas is as it was after the start');

      if (mode !== 'publish') await clickButton(app, '推文', '[data-testid="mode-switcher"]');
      const notice = await waitFor("the board's notice", () => noticeText(app), startBound);
      // Over the size limit, so it was refused before anything parsed it.
      const size = `有 ${Math.ceil(text.length / 10_000)} 万个字符，超过上限`;
      assert(notice.includes(size) && notice.includes('存档原样留着'), `the notice: ${notice}`);
      const drawn = await app.execute(
        () => new Set([...document.querySelectorAll('[data-canvas-world] [data-module-id]')].map((e) => e.dataset.moduleId)).size,
      );
      assert(drawn < 10, `the board draws the workbench, not the stored canvas: ${drawn} modules`);
      assert((await storedText(app)) === text, 'the stored canvas is as it was after the board was shown');

      await clickButton(app, '丢掉存档', '[data-canvas-stored-notice]');
      await waitFor('the board written over the refused canvas', async () => (await storedText(app)).length < 10_000);
      assertEqual(JSON.parse(await storedText(app)).modules.length, drawn, 'the board as it is now is what is stored');
      assert((await noticeText(app)) === null, 'the notice is gone');
    } finally {
      await closeForGood(app, pid);
    }
  },
}));
