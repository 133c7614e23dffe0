// A canvas frame exported as one long image in the real window: two local
// pictures read through the asset protocol, the width set by the wider one,
// both drawn, the file saved where the save dialog answered. The canvas has no
// board yet, so the workspace is handed to the page's automation hook.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { imageMagick } from './harness.mjs';
import { dialogCalls, scriptDialogs, stopScriptingDialogs, waitFor } from './lifecycle_support.mjs';

const work = mkdtempSync(join(tmpdir(), 'velmora-canvas-export-'));

function picture(name, w, h, colour) {
  const path = join(work, name);
  execFileSync(imageMagick, ['-size', `${w}x${h}`, `xc:${colour}`, path]);
  return path;
}

/** The share of the image's pixels within a few per cent of the colour. */
function colourShare(path, colour) {
  const out = execFileSync(
    imageMagick,
    [path, '-alpha', 'off', '-fuzz', '6%', '-fill', 'black', '+opaque', colour, '-fill', 'white', '-opaque', colour, '-colorspace', 'Gray', '-format', '%[fx:mean]', 'info:'],
    { encoding: 'utf8' },
  );
  return Number(out);
}

const day = () => {
  const d = new Date();
  return `${d.getFullYear()}${String(d.getMonth() + 1).padStart(2, '0')}${String(d.getDate()).padStart(2, '0')}`;
};

export const tests = [
  {
    name: 'a frame with two local pictures becomes a PNG twice the export width, showing both',
    async run({ openApp, assert, assertEqual }) {
      const red = picture('红 图.png', 400, 300, '#cc3333');
      const blue = picture('blue.png', 600, 200, '#3355cc');
      const out = join(work, 'frame.png');
      scriptDialogs({ save: [out] });
      const app = await openApp();
      try {
        await app.setTimeout({ script: 180000 });
        await waitFor('the export hook', () => app.execute(() => window.__velmoraCanvasExport !== undefined), 30000);
        const frame = { id: 'frame-1', title: '测试/屏', x: 0, y: 0, w: 415, h: 737 };
        const module = (id, kind, y, extra) => ({ id, kind, title: '', x: 20, y, w: 375, h: 300, z: 1, frameId: 'frame-1', ...extra });
        const workspace = {
          frames: [frame],
          notes: '',
          modules: [
            module('image-2', 'image', 400, { src: blue }),
            module('image-1', 'image', 50, { src: red, title: '红' }),
            module('image-3', 'image', 500, { src: red }),
            module('m-ai', 'ai', 0),
          ],
        };
        const result = await app.executeAsync(
          (workspace, done) =>
            window.__velmoraCanvasExport.runExport({ workspace, frameId: 'frame-1', kind: 'png' }).then(done, (e) => done({ error: String(e) })),
          workspace,
        );
        assertEqual(result.error, undefined, 'the run');
        assertEqual(result.reads, [red, blue], 'one read per source, in reading order');
        assertEqual(result.statuses.at(-1), '已导出「测试/屏」长图（跳过 1 个工具面板）', 'the closing message');
        assert(existsSync(out), 'the PNG was written where the dialog answered');
        assertEqual(dialogCalls('save')[0]?.args?.options?.defaultPath, `测试_屏-${day()}.png`, 'the proposed name');
        const [w, h] = execFileSync('identify', ['-format', '%w %h', out], { encoding: 'utf8' }).split(' ').map(Number);
        // The widest picture (600) plus 24 px on each side, at two device pixels per CSS pixel.
        assertEqual(w, (600 + 2 * 24) * 2, 'width');
        assert(h % 2 === 0 && h > 2 * (300 + 200 + 300), `height ${h}`);
        // Red twice (one source, two modules) at 800 × 600 device pixels, blue once at 1200 × 400.
        const total = w * h;
        const redShare = colourShare(out, '#cc3333');
        const blueShare = colourShare(out, '#3355cc');
        assert(Math.abs(redShare * total - 2 * 800 * 600) < 0.05 * 2 * 800 * 600, `red drawn twice at full size: ${redShare}`);
        assert(Math.abs(blueShare * total - 1200 * 400) < 0.05 * 1200 * 400, `blue drawn at full size: ${blueShare}`);
      } finally {
        stopScriptingDialogs();
        await app.deleteSession().catch(() => {});
      }
    },
  },
  {
    // The engine decodes a large picture inside an SVG image only after the image is first drawn, unless the
    // picture asks to be decoded at once: drawn too early, the long image kept its text and lost the picture.
    name: 'a panorama of one large local picture shows it at full size',
    async run({ openApp, assert, assertEqual }) {
      const green = picture('large.png', 1000, 800, '#33aa55');
      const out = join(work, 'panorama.png');
      const app = await openApp();
      try {
        await app.setTimeout({ script: 180000 });
        await waitFor('the export hook', () => app.execute(() => window.__velmoraCanvasExport !== undefined), 30000);
        const workspace = {
          frames: [],
          notes: '',
          modules: [{ id: 'image-1', kind: 'image', title: '大图', x: 0, y: 0, w: 375, h: 300, z: 1, src: green }],
        };
        const result = await app.executeAsync(
          (workspace, savePath, done) =>
            window.__velmoraCanvasExport.runExport({ workspace, kind: 'png', savePath }).then(done, (e) => done({ error: String(e) })),
          workspace,
          out,
        );
        assertEqual(result.error, undefined, 'the run');
        assertEqual(result.statuses.at(-1), '已导出「画布全景」长图', 'the closing message');
        const [w, h] = execFileSync('identify', ['-format', '%w %h', out], { encoding: 'utf8' }).split(' ').map(Number);
        assertEqual(w, (1000 + 2 * 24) * 2, 'width');
        const share = colourShare(out, '#33aa55');
        assert(Math.abs(share * w * h - 2000 * 1600) < 0.05 * 2000 * 1600, `the picture drawn at full size: ${share} of ${w} × ${h}`);
      } finally {
        await app.deleteSession().catch(() => {});
      }
    },
  },
];
