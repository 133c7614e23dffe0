// A stored canvas far past what the board is made for (30,000 modules, 2.5 MB
// of text) once kept a start from drawing for two minutes. Now the writing
// mode is drawn and the host answers while it is stored, the board says why
// it shows the workbench instead, the stored text is left exactly as it was
// until the writer lets it go, and then the board is written as usual.
import { clickButton, closeForGood, editorSelector, sessionWindow, waitFor } from './lifecycle_support.mjs';

const moduleCount = 30_000;

function hugeWorkspace() {
  const modules = Array.from({ length: moduleCount }, (_, i) => ({
    id: `m${i}`,
    kind: 'notes',
    // Latin-1 text: WebKit counts it one byte a character, so 2.5 MB fits the 5 MiB quota.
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

export const tests = [
  {
    name: 'a 30,000-module stored canvas: the writing mode draws and answers, the board says what happened, the store keeps it until it is let go',
    async run({ openApp, assert, assertEqual, hostInvoke }) {
      const app = await openApp();
      const { pid } = await sessionWindow();
      try {
        await waitFor('the start-up write', () => app.execute(() => localStorage.getItem('velmora-workspace') !== null), 60000);
        const text = hugeWorkspace();
        assert(text.length > 2_400_000, `the stored canvas is as large as the one that froze a start: ${text.length}`);
        await app.execute((text) => {
          localStorage.setItem('velmora-workspace', text);
          localStorage.setItem('velmora-app-mode', 'writing');
          window.__velmoraLeaving = true;
          location.reload();
        }, text);
        // The bound is far above what a loaded machine takes and far below the minutes a freeze took.
        await waitFor(
          'the writing mode of the new page',
          () => app.execute((sel) => !window.__velmoraLeaving && !!document.querySelector(sel), editorSelector),
          30000,
        );
        const answer = await hostInvoke(app, 'home_dir_cmd', {});
        assert(answer.ok && typeof answer.value === 'string', `the host answers: ${JSON.stringify(answer)}`);
        assert((await storedText(app)) === text, 'the stored canvas is as it was after the start');

        await clickButton(app, '推文', '[data-testid="mode-switcher"]');
        const notice = await waitFor(
          'the board\'s notice',
          () => app.execute(() => document.querySelector('[data-canvas-stored-notice]')?.textContent ?? null),
          30000,
        );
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
        const now = JSON.parse(await storedText(app));
        assertEqual(now.modules.length, drawn, 'the board as it is now is what is stored');
        assert(!(await app.execute(() => !!document.querySelector('[data-canvas-stored-notice]'))), 'the notice is gone');
      } finally {
        await closeForGood(app, pid);
      }
    },
  },
];
