// The command palette, the rail and picture choosing in the real window: the
// palette's key in every shell mode, a typed alias run with Enter, the rail's
// boards button, and a picture chosen for an image module through the open
// dialog (answered by the test double of test builds) and stored.
import { mkdirSync, mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { closeForGood, dialogCalls, recordStatuses, scriptDialogs, statusSaying, stopScriptingDialogs, waitFor } from './lifecycle_support.mjs';
import { layout, moduleOf, openBoard, stored } from './canvas_support.mjs';
import { solidPng } from './png.mjs';

const work = mkdtempSync(join(tmpdir(), 'velmora-palette-'));

const paletteOpen = (app) => app.execute(() => !!document.querySelector('[data-testid="command-palette"]'));
const shellMode = (app) => app.execute(() => document.querySelector('[data-testid="app-root"]').getAttribute('data-shell-mode'));

export const tests = [
  {
    name: 'Ctrl+Shift+K toggles the palette in every mode; 加框 and Enter make one frame; the rail opens the boards tab',
    async run({ openApp, assertEqual }) {
      const { app, pid } = await openBoard(openApp, layout({}));
      try {
        for (const [digit, mode] of [['1', 'assistant'], ['2', 'writing'], ['3', 'publish']]) {
          await app.keys(['Control', digit]);
          await waitFor(`shell mode ${mode}`, async () => (await shellMode(app)) === mode);
          await app.keys(['Control', 'Shift', 'k']);
          await waitFor(`the palette open in ${mode}`, () => paletteOpen(app));
          // Pressed again while open (the focus is in its search box): closed.
          await waitFor('the search box focused', () => app.execute(() => document.activeElement?.getAttribute('aria-label') === '搜命令'));
          await app.keys(['Control', 'Shift', 'k']);
          await waitFor(`the palette closed in ${mode}`, async () => !(await paletteOpen(app)));
        }

        assertEqual((await stored(app)).frames.length, 0, 'no frame yet');
        await app.keys(['Control', 'Shift', 'k']);
        await waitFor('the search box focused', () => app.execute(() => document.activeElement?.getAttribute('aria-label') === '搜命令'));
        await app.keys([...'加框']);
        await waitFor('新建画框 first', () =>
          app.execute(() => document.querySelector('[data-cursor="true"]')?.getAttribute('data-palette-id') === 'canvas-new-frame'),
        );
        await app.keys(['Enter']);
        await waitFor('the palette closed', async () => !(await paletteOpen(app)));
        const frames = await waitFor('the new frame stored', async () => {
          const ws = await stored(app);
          return ws.frames.length > 0 ? ws.frames : null;
        });
        assertEqual(frames.length, 1, 'one new frame');
        assertEqual(await app.execute(() => document.querySelectorAll('[data-frame-id]').length), 1, 'the board draws it');

        await (await app.$('[data-testid="canvas-rail"] button[title="画板（1 块）"]')).click();
        await waitFor('the inspector on its boards tab', () =>
          app.execute(() => document.querySelector('[data-inspector-tab="boards"]')?.getAttribute('aria-pressed') === 'true'),
        );
      } finally {
        await closeForGood(app, pid);
      }
    },
  },
  {
    name: 'a picture chosen in the dialog goes into the image module, is stored and shows',
    async run({ openApp, assert, assertEqual }) {
      // A folder name a shell would take apart.
      const folder = join(work, "图 片 'q' $(x)");
      const picture = join(folder, 'a b.png');
      mkdirSync(folder, { recursive: true });
      writeFileSync(picture, solidPng(8, 6, [200, 40, 40]));
      const image = { id: 'image-1', kind: 'image', title: '图', x: 60, y: 60, w: 300, h: 300, z: 1, src: '', alt: '' };
      const { app, pid } = await openBoard(openApp, layout({ modules: [image] }));
      try {
        scriptDialogs({ open: [null, picture] });
        // The body takes the pointer only while the module is edited inside.
        await (await app.$('[data-module-id="image-1"]')).doubleClick();
        const button = await app.$('[data-module-id="image-1"] [data-image-view="empty"] button');
        await button.waitForClickable({ timeout: 8000 });
        await button.click();
        await waitFor('the cancelled dialog', () => dialogCalls().length === 1);
        if (dialogCalls()[0].command !== 'open') throw new Error(`no dialog double: build with VELMORA_TEST_DOUBLES=ON (${JSON.stringify(dialogCalls())})`);
        assertEqual((await moduleOf(app, 'image-1')).src ?? '', '', 'a cancelled dialog changes nothing');
        await recordStatuses(app);
        await button.click();
        const module = await waitFor('the stored picture', async () => {
          const m = await moduleOf(app, 'image-1');
          return (m.src ?? '') !== '' ? m : null;
        });
        assertEqual(module.src, picture, 'the chosen path, unchanged');
        assert(dialogCalls()[1].args.options.filters?.[0]?.extensions?.includes('png'), `an image filter: ${JSON.stringify(dialogCalls()[1].args)}`);
        const size = await waitFor('the picture decoded', () =>
          app.execute(() => {
            const img = document.querySelector('[data-module-id="image-1"] img');
            return img && img.complete && img.naturalWidth > 0 ? [img.naturalWidth, img.naturalHeight] : null;
          }),
        );
        assertEqual(size, [8, 6], 'the picture the module shows');
        await statusSaying(app, '已更换图片「a b.png」');
      } finally {
        stopScriptingDialogs();
        await closeForGood(app, pid);
      }
    },
  },
];
