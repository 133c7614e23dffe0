// The panorama PNG export of 30 local pictures of about 1 MB each, against
// its reference: reading the same 30 files with readLocalImageAsDataUrl, one
// after another, in the same page. The two alternate; each pair gives a ratio.
import { execFileSync } from 'node:child_process';
import { mkdirSync, readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import * as harness from '../../tests/e2e/desktop/harness.mjs';
import { pngSize } from '../../tests/e2e/desktop/png.mjs';
import { pairedLine } from '../lib/ratios.mjs';

const runs = Number(process.env.RUNS ?? 10);
const work = process.env.BENCH_WORK;
mkdirSync(work, { recursive: true });

// Noise does not compress: 577 × 577 RGB is about 1 MB as PNG. Each file differs.
const pictures = Array.from({ length: 30 }, (_, i) => {
  const path = join(work, `picture-${i + 1}.png`);
  execFileSync(harness.imageMagick, ['-seed', String(i + 1), '-size', '577x577', 'xc:', '+noise', 'Random', '-depth', '8', `PNG24:${path}`]);
  return path;
});
const megabytes = pictures.reduce((sum, p) => sum + statSync(p).size, 0) / 1e6;

const workspace = {
  frames: [],
  notes: '',
  modules: pictures.map((src, i) => ({ id: `image-${i + 1}`, kind: 'image', title: `图 ${i + 1}`, x: 0, y: i * 600, w: 375, h: 375, z: 1, src })),
};

// One export of 30 MB of pictures takes about a minute on a quiet machine and
// several on a loaded one: no request of this session is cut off before the
// script's own hour.
const hour = 3_600_000;
await harness.startDriver();
const app = await harness.openApp([], { requestTimeoutMs: hour });
await app.setTimeout({ script: hour });
try {
  // One call per timing.
  const time = async (which) => {
    const answer = await app.executeAsync(
      (which, workspace, pictures, savePath, done) => {
        const api = window.__velmoraCanvasExport;
        const subject = async () => {
          const { statuses, reads } = await api.runExport({ workspace, kind: 'png', savePath });
          const last = statuses.at(-1) ?? '';
          if (!last.startsWith('已导出')) throw new Error(last);
          return reads.length;
        };
        const reference = async () => {
          for (const path of pictures) if (!(await api.readLocalImageAsDataUrl(path))) throw new Error('unreadable ' + path);
          return pictures.length;
        };
        const t = performance.now();
        (which === 'subject' ? subject() : reference()).then(
          (reads) => done({ ms: performance.now() - t, reads }),
          (e) => done({ error: String(e) }),
        );
      },
      which,
      workspace,
      pictures,
      join(work, 'panorama.png'),
    );
    if (answer.error) throw new Error(answer.error);
    return answer;
  };
  const { reads } = await time('subject');
  await time('reference');
  const out = [];
  for (let i = 0; i < runs; i += 1) {
    const order = i % 2 === 0 ? ['subject', 'reference'] : ['reference', 'subject'];
    const times = {};
    for (const which of order) times[which] = (await time(which)).ms;
    out.push(times);
  }
  const result = { reads, out };
  console.log(`pairs (ms): ${JSON.stringify(out)}`);
  // Read from the header: ImageMagick's default policy refuses an image taller than 16,384 px.
  const saved = readFileSync(join(work, 'panorama.png'));
  const { width: w, height: h } = pngSize(saved);
  // 30 pictures of 577 CSS px one below the other, drawn at scale 1 at least: anything shorter lost pictures.
  if (h < 30 * 577) console.log(`the exported image is ${w} × ${h} px: pictures are missing, the figures below time an incomplete export`);
  // Noise does not compress: an image that holds the pictures is at least as large as they are together.
  if (saved.length < megabytes * 1e6) {
    console.log(`the exported image is ${(saved.length / 1e6).toFixed(1)} MB, less than its pictures: they were not drawn, the figures below time an incomplete export`);
  }
  console.log(
    `panorama PNG export of 30 local pictures (${megabytes.toFixed(1)} MB, ${result.reads} reads; saved ${w} × ${h} px, ${(saved.length / 1e6).toFixed(1)} MB): ` +
      pairedLine(result.out, 'reading them alone', 3),
  );
} finally {
  await app.deleteSession().catch(() => {});
  harness.stopDriver();
}
