// rasterizeHtml against its reference, the engine decoding the finished SVG
// and reading the canvas back, on the same article in the same page; the two
// alternate, and each pair gives one ratio.
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import * as harness from '../../tests/e2e/desktop/harness.mjs';
import { pairedLine } from '../lib/ratios.mjs';

const root = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
const runs = Number(process.env.RUNS ?? 12);

// Real converter output (the golden weixin pages), repeated to the size asked for.
const pieces = ['travel-notes', 'release-checklist', 'raw-html'].map((n) =>
  readFileSync(join(root, 'web/convert/__fixtures__/golden', `${n}.weixin.html`), 'utf8'),
);
function article(bytes) {
  let html = '';
  for (let i = 0; Buffer.byteLength(html) < bytes; i += 1) html += pieces[i % pieces.length];
  return html;
}

await harness.startDriver();
const app = await harness.openApp();
await app.setTimeout({ script: 1_800_000 });
try {
  for (const size of [20_000, 60_000]) {
    const html = article(size);
    const pairs = await app.executeAsync(
      (html, runs, done) => {
        const api = window.__velmoraPublish;
        const reference = async (svg, width, height) => {
          const image = await api.loadImageElement(api.svgDataUrl(svg));
          const canvas = document.createElement('canvas');
          canvas.width = width * 2;
          canvas.height = height * 2;
          const context = canvas.getContext('2d');
          context.fillStyle = '#ffffff';
          context.fillRect(0, 0, canvas.width, canvas.height);
          context.drawImage(image, 0, 0, canvas.width, canvas.height);
          const url = canvas.toDataURL('image/png');
          canvas.width = 0;
          return url.length;
        };
        (async () => {
          // The finished SVG, made once outside the timing.
          const clean = api.sanitizeHtml(html);
          const height = await api.measureHtmlHeight(clean, 677, 24);
          const svg = api.svgForeignObject(clean, 677, height, 24, '#ffffff');
          const out = [];
          await reference(svg, 677, height);
          await api.rasterizeHtml(html, { width: 677 });
          for (let i = 0; i < runs; i += 1) {
            const order = i % 2 === 0 ? ['subject', 'reference'] : ['reference', 'subject'];
            const times = {};
            for (const which of order) {
              const t = performance.now();
              if (which === 'subject') await api.rasterizeHtml(html, { width: 677 });
              else await reference(svg, 677, height);
              times[which] = performance.now() - t;
            }
            out.push(times);
          }
          return { height, svgBytes: svg.length, out };
        })().then(done, (e) => done({ error: String(e) }));
      },
      html,
      runs,
    );
    if (pairs.error) throw new Error(pairs.error);
    console.log(
      `rasterizeHtml, ${Buffer.byteLength(html)} B article (${pairs.height} CSS px tall, 1354 px wide): ` +
        pairedLine(pairs.out, 'reference', 2),
    );
  }
} finally {
  await app.deleteSession().catch(() => {});
  harness.stopDriver();
}
