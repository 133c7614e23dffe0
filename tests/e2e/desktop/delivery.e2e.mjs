// What the writer's article becomes on its way out, in the real window: a
// document with a picture beside it (relative address), a picture elsewhere
// (absolute path), a code block and the "One Dark" theme. The preview shows
// both pictures; each delivery carries them and the theme's colours.
import { mkdirSync, mkdtempSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { solidPng } from './png.mjs';
import { quitApp } from './harness.mjs';
import { closeForGood, freshStorage, openOnFile, waitFor } from './lifecycle_support.mjs';

// Under HOME, where a writer keeps documents.
const work = () => {
  const dir = mkdtempSync(join(process.env.HOME, 'velmora-delivery-'));
  mkdirSync(join(dir, 'pics'), { recursive: true });
  return dir;
};

/** The article and its two pictures: 37 × 21 blue beside it, 29 × 17 red in another folder. */
function article() {
  const folder = work();
  const elsewhere = mkdtempSync(join(process.env.HOME, 'velmora-pictures-'));
  writeFileSync(join(folder, 'pics', '封面 1.png'), solidPng(37, 21, [0x33, 0x66, 0xcc]));
  const absolute = join(elsewhere, 'far away.png');
  writeFileSync(absolute, solidPng(29, 17, [0xcc, 0x33, 0x33]));
  const text = [
    '# 交付检查',
    '',
    '旁边的图：',
    '',
    '![旁边](<pics/封面 1.png>)',
    '',
    '别处的图：',
    '',
    `![别处](<${absolute}>)`,
    '',
    '```js',
    'const answer = "forty-two";',
    '```',
    '',
  ].join('\n');
  return { folder, absolute, text };
}

/** The document open in a fresh start, with "One Dark" chosen. */
async function openArticle(openApp) {
  await freshStorage(openApp);
  const { folder, absolute, text } = article();
  const first = await openApp();
  await first.execute(() => localStorage.setItem('markdown-highlight-theme', 'one-dark'));
  // The program ends once the engine has written its store.
  await quitApp(first);
  const opened = await openOnFile(openApp, folder, '交付.md', text);
  return { ...opened, folder, absolute };
}

/** The preview's pictures once both have loaded: alt, natural size and address. */
const previewPictures = (app) =>
  app.execute(() => {
    const d = document.querySelector('iframe[title="预览"]')?.contentDocument;
    const images = d ? [...d.images] : [];
    if (images.length < 2 || images.some((i) => !i.complete || i.naturalWidth === 0)) return null;
    return images.map((i) => ({ alt: i.alt, size: [i.naturalWidth, i.naturalHeight], src: i.getAttribute('src') }));
  });

export const tests = [
  {
    name: 'the preview shows the picture beside the document (relative address) and the one elsewhere (absolute path)',
    async run({ openApp, assert, assertEqual }) {
      const { app, pid } = await openArticle(openApp);
      try {
        const shown = await waitFor('both pictures in the preview', () => previewPictures(app), 20000);
        assertEqual(
          shown.map((p) => [p.alt, p.size]),
          [
            ['旁边', [37, 21]],
            ['别处', [29, 17]],
          ],
          'both pictures, each the right file',
        );
        assert(shown.every((p) => p.src.startsWith('asset://localhost/')), `served by the host: ${JSON.stringify(shown)}`);
        const code = await app.execute(() => {
          const pre = document.querySelector('iframe[title="预览"]').contentDocument.querySelector('pre');
          return pre ? getComputedStyle(pre).backgroundColor : null;
        });
        assertEqual(code, 'rgb(40, 44, 52)', 'the code block in One Dark');
      } finally {
        await closeForGood(app, pid);
      }
    },
  },
];
