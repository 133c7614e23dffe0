// Delivering the document in the real window: the long PNG (its size and its
// text), the engine's canvas limit, printing (the frame in a driven session,
// where the engine suppresses the dialog; the GTK print dialog in an
// undriven one), the share-link panel against a loopback service, and the QR
// image inserted into the text.
import { execFileSync, spawn } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { imageMagick } from './harness.mjs';
import { linkSettings } from './share_support.mjs';
import { closeForGood, dialogCalls, editorText, scriptDialogs, sessionWindow, stopScriptingDialogs, waitFor } from './lifecycle_support.mjs';

const work = mkdtempSync(join(tmpdir(), 'velmora-publish-'));

function document(name, text) {
  const path = join(work, name);
  writeFileSync(path, text);
  return path;
}

const picture = () => {
  const path = join(work, 'pic.png');
  if (!existsSync(path)) execFileSync(imageMagick, ['-size', '40x30', 'xc:#cc3333', path]);
  return path;
};

/** Width, height, and the lowest grey level of a band of rows (1 = all white). */
function png(path) {
  const [w, h] = execFileSync('identify', ['-format', '%w %h', path], { encoding: 'utf8' }).split(' ').map(Number);
  const band = (top, rows) =>
    Number(execFileSync(imageMagick, [path, '-crop', `${w}x${rows}+0+${top}`, '+repage', '-colorspace', 'Gray', '-format', '%[fx:minima]', 'info:'], { encoding: 'utf8' }));
  return { w, h, band };
}

async function openWithDocument(openApp, path) {
  const app = await openApp([path]);
  const { pid } = await sessionWindow();
  try {
    await waitFor('the document in the editor', async () => ((await editorText(app)) ?? '').length > 0);
  } catch (error) {
    await closeForGood(app, pid);
    throw error;
  }
  return { app, pid };
}

async function chooseExport(app, kind) {
  await (await app.$('button[aria-label="发布产物"]')).click();
  await (await app.$(`[data-export-kind="${kind}"]`)).click();
}

export const tests = [
  {
    name: 'the long image of a document is 1354 px wide, twice its height, padded, and shows its text',
    async run({ openApp, assert, assertEqual }) {
      const doc = document(
        '长图.md',
        `# 长图标题\n\n第一段，<br>换行之后。\n\n---\n\n## 代码\n\n\`\`\`js\nconst a = 1 < 2 && 3 > 2;\n\`\`\`\n\n![本地图](<${picture()}>)\n\n最后一段文字，检查底部没有被截掉。\n`,
      );
      const out = join(work, 'out.png');
      scriptDialogs({ save: [out] });
      const { app, pid } = await openWithDocument(openApp, doc);
      try {
        await chooseExport(app, 'png');
        await waitFor('the PNG file', () => existsSync(out), 60000);
        // The one picture is a local file, read into the image: nothing will be missing, so nothing is asked.
        assertEqual(dialogCalls('message').length, 0, 'no question');
        const histogram = execFileSync(imageMagick, [out, '-format', '%c', 'histogram:info:-'], { encoding: 'utf8', maxBuffer: 64 << 20 });
        const red = [...histogram.matchAll(/^\s*(\d+):.*#CC3333/gim)].reduce((n, m) => n + Number(m[1]), 0);
        assert(red >= 40 * 30 * 3, `the local picture drawn (${red} red pixels)`);
        assertEqual(dialogCalls('save')[0]?.args?.options?.defaultPath, '长图.png', 'the proposed name');
        const image = png(out);
        assertEqual(image.w, 1354, 'width at scale 2 of the weixin width');
        assert(image.h % 2 === 0 && image.h > 600, `height ${image.h} is twice a whole CSS height`);
        // 24 CSS px of padding above and below, white; text just above the bottom padding.
        assertEqual(image.band(0, 48), 1, 'white top padding');
        assertEqual(image.band(image.h - 48, 48), 1, 'white bottom padding');
        assert(image.band(image.h - 48 - 160, 160) < 0.5, 'the last line is drawn, not cut off or pushed down');
        assert(image.band(48, 400) < 0.5, 'the heading is drawn');
      } finally {
        stopScriptingDialogs();
        await closeForGood(app, pid);
      }
    },
  },
  {
    name: 'at the engine’s canvas area limit the scale is lowered, and past it no image comes out',
    async run({ openApp, assertEqual }) {
      const app = await openApp();
      try {
        await app.setTimeout({ script: 120000 });
        // Both forms: the data URL, and the pixels the exports save.
        const raster = (html, options, form) =>
          app.executeAsync(
            (html, options, form, done) => {
              const api = window.__velmoraPublish;
              if (form === 'pixels') {
                api.rasterizeHtmlToPixels(html, options).then(
                  (p) => done({ ok: p.rgba.length === p.width * p.height * 4, w: p.width, h: p.height }),
                  (e) => done({ ok: false, e: e.message }),
                );
                return;
              }
              api.rasterizeHtml(html, options).then(
                (url) => {
                  const image = new Image();
                  image.onload = () => done({ ok: true, w: image.width, h: image.height });
                  image.onerror = () => done({ ok: false, e: 'no image' });
                  image.src = url;
                },
                (e) => done({ ok: false, e: e.message }),
              );
            },
            html,
            options,
            form,
          );
        for (const form of ['data URL', 'pixels']) {
          // 7000 × 10000 CSS px: at scale 3 and 2 over 16384² device pixels, at 1 within.
          const drawn = await raster('<div style="height:10000px">高</div>', { width: 7000, padding: 0, scale: 3 }, form);
          assertEqual([drawn.ok, drawn.w, drawn.h], [true, 7000, 10000], `${form}: drawn at scale 1`);
          const tooLong = await raster('<div style="height:14000px">高</div>', { width: 20000, padding: 0, scale: 1 }, form);
          assertEqual(tooLong.ok, false, `${form}: refused`);
          assertEqual(tooLong.e, '正文太长，一张图放不下（20000 × 14000 像素超出了浏览器画布的上限）。请分段导出，或改用「整篇 PDF」', `${form}: the message`);
        }
      } finally {
        await app.deleteSession();
      }
    },
  },
  {
    // The pictures are drawn onto the canvas apart from the SVG image where nothing on the page changes their
    // pixels; the image must come out as the engine draws the whole page with the pictures inlined.
    name: 'pictures drawn apart from the page land at their boxes, as the engine draws them in the page',
    async run({ openApp, assert, assertEqual }) {
      const P = 'PICTURE';
      const J = 'TURNED';
      const cases = [
        // [what, page, pictures drawn apart, pixels allowed to differ (the edge of a curve the two smooth apart)]
        ['placed by its margins', `<img src="${P}" style="display:block;margin:10px 0 0 31px" /><p>后文</p>`, 1, 0],
        ['centred between paragraphs', `<p>前文</p><img src="${P}" style="display:block;margin:0 auto 16px" /><p>后文</p>`, 1, 0],
        ['border, padding and elliptical corners at odd margins', `<img src="${P}" style="border:5px solid #0a0;padding:7px;background:#fc0;border-radius:30px 10px / 20px;margin:3.3px 11.7px" />`, 1, 0],
        ['the platform’s style, scaled down to the width', `<p><img src="${P}" width="900" style="max-width: 100%; height: auto; display: block; margin: 1em auto; border-radius: 4px;" /></p>`, 1, 40],
        ['a circle cut from it by cover', `<img src="${P}" style="border-radius:50%;width:150px;height:150px;object-fit:cover" />`, 1, 600],
        ['contain, placed by percentages', `<img src="${P}" style="width:300px;height:300px;object-fit:contain;object-position:10% 80%;background:#eee" />`, 1, 0],
        ['in a line of text at a fractional width', `<p>一行文字 <img src="${P}" style="width:61.5px;vertical-align:middle" /> 后面的文字</p>`, 1, 0],
        // Its metadata turns it a quarter: laid out and drawn turned, as the engine does.
        ['a JPEG its metadata turns', `<img src="${J}" style="display:block;margin:0 auto" />`, 1, 0],
        ['inside a see-through block', `<div style="opacity:0.5"><img src="${P}" /></div>`, 0, 0],
        ['under text pulled over it', `<img src="${P}" style="display:block" /><p style="margin-top:-40px;background:#f0f">盖在图上</p>`, 0, 0],
      ];
      const app = await openApp();
      try {
        await app.setTimeout({ script: 180000 });
        const results = await app.executeAsync(
          (cases, P, J, done) => {
            const api = window.__velmoraPublish;
            // Quarters of four colours, so a picture moved or turned shows.
            const c = document.createElement('canvas');
            c.width = 200;
            c.height = 120;
            const x = c.getContext('2d');
            for (const [colour, left, top] of [['#ff0000', 0, 0], ['#00ff00', 100, 0], ['#0000ff', 0, 60], ['#ffff00', 100, 60]]) {
              x.fillStyle = colour;
              x.fillRect(left, top, 100, 60);
            }
            const picture = c.toDataURL('image/png');
            // The same quarters as a JPEG with an orientation of 6 (a quarter turn) in an Exif segment after its start.
            const jpeg = Uint8Array.fromBase64(c.toDataURL('image/jpeg', 0.95).split(',')[1]);
            const tiff = [0x4d, 0x4d, 0, 42, 0, 0, 0, 8, 0, 1, 0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, 6, 0, 0, 0, 0, 0, 0];
            const exif = [0x45, 0x78, 0x69, 0x66, 0, 0, ...tiff];
            const turned = new Uint8Array([0xff, 0xd8, 0xff, 0xe1, 0, exif.length + 2, ...exif, ...jpeg.subarray(2)]);
            const turnedUrl = 'data:image/jpeg;base64,' + turned.toBase64();
            const options = { width: 677, padding: 24, scale: 2 };
            // The engine's own drawing of the whole page, pictures inlined.
            const whole = async (html) => {
              const clean = api.sanitizeHtml(html);
              const height = await api.measureHtmlHeight(clean, 677, 24);
              const image = await api.loadImageElement(api.svgDataUrl(api.svgForeignObject(clean, 677, height, 24, '#ffffff')));
              const canvas = document.createElement('canvas');
              canvas.width = image.width * 2;
              canvas.height = image.height * 2;
              const context = canvas.getContext('2d');
              context.fillStyle = '#ffffff';
              context.fillRect(0, 0, canvas.width, canvas.height);
              context.drawImage(image, 0, 0, canvas.width, canvas.height);
              return context.getImageData(0, 0, canvas.width, canvas.height);
            };
            (async () => {
              const out = [];
              for (const [, page] of cases) {
                const html = page.split(P).join(picture).split(J).join(turnedUrl);
                const apart = await api.picturesDrawnApart(html, options);
                const drawn = await api.rasterizeHtmlToPixels(html, options);
                const engine = await whole(html);
                let off = 0;
                if (drawn.width === engine.width && drawn.height === engine.height) {
                  for (let i = 0; i < drawn.rgba.length; i += 4) {
                    const d = Math.max(...[0, 1, 2].map((k) => Math.abs(drawn.rgba[i + k] - engine.data[i + k])));
                    if (d > 48) off += 1;
                  }
                }
                const at = (px, py) => py >= drawn.height ? null : '#' + [0, 1, 2].map((k) => drawn.rgba[(py * drawn.width + px) * 4 + k].toString(16).padStart(2, '0')).join('');
                out.push({ apart, size: [drawn.width, drawn.height], engineSize: [engine.width, engine.height], off, at: [at(109, 67), at(115, 73), at(505, 73), at(115, 303), at(505, 303), at(510, 308)] });
              }
              return out;
            })().then(done, (e) => done({ error: String(e) }));
          },
          cases.map(([what, page]) => [what, page]),
          P,
          J,
        );
        assertEqual(results.error, undefined, 'the run');
        cases.forEach(([what, , apart, allowed], i) => {
          const r = results[i];
          assertEqual(r.apart, apart, `${what}: pictures drawn apart`);
          assertEqual(r.size, r.engineSize, `${what}: the size`);
          assert(r.off <= allowed, `${what}: ${r.off} pixels differ from the engine's drawing (at most ${allowed})`);
        });
        // The first picture's box: 24 px padding plus its margins, at two device pixels per CSS pixel, 400 × 240.
        assertEqual(results[0].at, ['#ffffff', '#ff0000', '#00ff00', '#0000ff', '#ffff00', '#ffffff'], 'the picture’s corners at its box, white around it');
      } finally {
        await app.deleteSession();
      }
    },
  },
  {
    name: '整篇 PDF: the print frame is gone a second after printing started',
    async run({ openApp, assert }) {
      const { app, pid } = await openWithDocument(openApp, document('打印.md', '# 打印\n\n正文\n'));
      try {
        await app.execute(() => {
          window.__printFrames = [];
          new MutationObserver((records) => {
            for (const r of records) {
              for (const n of r.addedNodes) if (n.dataset?.velmoraPrint !== undefined) window.__printFrames.push({ added: performance.now() });
              for (const n of r.removedNodes) if (n.dataset?.velmoraPrint !== undefined) window.__printFrames.push({ removed: performance.now() });
            }
          }).observe(document.body, { childList: true });
        });
        await chooseExport(app, 'pdf');
        const events = await waitFor('the frame to come and go', async () => {
          const e = await app.execute(() => window.__printFrames);
          return e.length === 2 ? e : null;
        });
        const lived = events[1].removed - events[0].added;
        // The frame loads (well under the 2 s wait), prints, and lingers 1 s.
        assert(lived >= 1000 && lived < 3200, `the frame lived ${lived} ms`);
        assert((await app.execute(() => document.querySelectorAll('iframe[data-velmora-print]').length)) === 0, 'no frame left');
      } finally {
        await closeForGood(app, pid);
      }
    },
  },
  {
    name: '整篇 PDF opens the GTK print dialog, which offers the article’s name',
    async run({ openApp, binary, windowInfo, askToClose, assert, assertEqual }) {
      const doc = document('打印对话框.md', '# 打印对话框标题\n\n正文\n');
      const printLog = join(process.env.XDG_RUNTIME_DIR, 'velmora-print-double.log');
      rmSync(printLog, { force: true });
      // Where the menu and its row are, from a driven session of the same window.
      const { app, pid } = await openWithDocument(openApp, doc);
      let places;
      try {
        places = await app.execute(() => {
          const centre = (el) => {
            const r = el.getBoundingClientRect();
            return { x: Math.round(r.x + r.width / 2), y: Math.round(r.y + r.height / 2) };
          };
          const button = document.querySelector('button[aria-label="发布产物"]');
          const menu = centre(button);
          button.click();
          return { menu };
        });
        await sleep(200);
        places.row = await app.execute(() => {
          const r = document.querySelector('[data-export-kind="pdf"]').getBoundingClientRect();
          return { x: Math.round(r.x + r.width / 2), y: Math.round(r.y + r.height / 2) };
        });
      } finally {
        await closeForGood(app, pid);
      }
      // The engine prints nothing in a driven page: this start is not driven.
      const child = spawn(binary, [doc], { stdio: 'ignore' });
      try {
        // The page sets this title itself, so the page is up once it shows.
        const win = await waitFor('the window', () => windowInfo(/打印对话框\.md/), 60000);
        await sleep(500);
        const click = ({ x, y }) => execFileSync('xdotool', ['mousemove', String(win.x + x), String(win.y + y), 'click', '1']);
        click(places.menu);
        await sleep(400);
        click(places.row);
        const dialog = await waitFor('the print dialog', () => windowInfo(/^(Print|打印)$/), 15000);
        assert(dialog.width > 200 && dialog.height > 200, `a dialog window ${JSON.stringify(dialog)}`);
        // Saved to a file it is offered under the article's name, not "output" (the test build says what it gave).
        const offered = readFileSync(printLog, 'utf8').trim().split('\n').pop();
        assertEqual(offered, '打印对话框标题', 'the name the dialog offers');
        const id = execFileSync('xdotool', ['search', '--name', '^(Print|打印)$'], { encoding: 'utf8' }).trim().split('\n')[0];
        askToClose(id);
        await waitFor('the dialog to close', async () => !(await windowInfo(/^(Print|打印)$/)), 10000);
      } finally {
        child.kill();
      }
    },
  },
  {
    name: 'the link panel uploads to a loopback service and shows the link; its QR image is written beside the document and inserted',
    async run({ openApp, assert, assertEqual }) {
      const seen = [];
      const server = createServer((req, res) => {
        const cors = {
          'Access-Control-Allow-Origin': req.headers.origin ?? '*',
          'Access-Control-Allow-Headers': 'content-type, x-admin-key',
          'Access-Control-Allow-Methods': 'POST',
        };
        if (req.method === 'OPTIONS') {
          res.writeHead(204, cors);
          res.end();
          return;
        }
        let body = '';
        req.on('data', (c) => (body += c));
        req.on('end', () => {
          seen.push({ url: req.url, key: req.headers['x-admin-key'], origin: req.headers.origin, body: JSON.parse(body) });
          res.writeHead(200, { ...cors, 'Content-Type': 'application/json' });
          res.end(JSON.stringify({ ok: true, id: 'e2e', url: 'https://s.test/e2e' }));
        });
      });
      await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
      const base = `http://127.0.0.1:${server.address().port}`;
      const { app, pid } = await openWithDocument(openApp, document('分享.md', '# 分享标题\n\n正文<script>steal()</script>\n'));
      try {
        await chooseExport(app, 'link');
        await linkSettings(app);
        const address = await app.$('//label[contains(., "服务地址")]//input');
        await address.setValue(base + '/');
        const key = await app.$('input[placeholder="粘贴服务端给的密钥"]');
        await key.setValue('e2e-admin-key');
        // Still open while the key field has the focus; gone once it leaves the settings.
        assert(await (await app.$('[data-testid="link-settings"]')).isExisting(), 'settings kept while typing');
        await (await app.$('//span[contains(., "变成一个链接")]')).click();
        await waitFor('the settings to go', async () => !(await (await app.$('[data-testid="link-settings"]')).isExisting()));
        // The page writes the key as it is typed, one write after another; on a loaded machine the last ones
        // can still be on their way when the settings close.
        const readKey = () => app.executeAsync((done) => window.__velmoraAutomation.readSecret('velmora-link-admin-key').then(done));
        await waitFor('the whole key in the secret store', async () => (await readKey()) === 'e2e-admin-key', 30000).catch(() => {});
        assertEqual(await readKey(), 'e2e-admin-key', 'the whole key in the secret store');
        assert(!(await app.execute(() => JSON.stringify(localStorage))).includes('e2e-admin-key'), 'the key is not in local storage');

        await (await app.$('//button[.="生成链接"]')).click();
        const field = await app.$('input[aria-label="分享链接"]');
        await field.waitForExist({ timeout: 10000 });
        assertEqual(await field.getValue(), 'https://s.test/e2e', 'the link shown');
        assertEqual(seen.length, 1, 'one upload');
        assertEqual(seen[0].url, '/api/links', 'the path');
        assertEqual(seen[0].key, 'e2e-admin-key', 'the key header');
        assertEqual(seen[0].body.title, '分享标题', 'the title');
        assert(!seen[0].body.html.includes('steal'), 'the page went out without its script');

        await (await app.$('//button[.="把这个链接变成二维码，插进文章"]')).click();
        const inserted = await waitFor('the image in the text', async () => {
          const text = await editorText(app);
          return /!\[velmora-qr-\d+\]\(<([^>]+velmora-qr-\d+\.gif)>\)/.exec(text);
        });
        const gif = readFileSync(inserted[1]);
        assertEqual(gif.subarray(0, 6).toString('latin1'), 'GIF87a', 'a GIF file');
        // Where it lasts: beside the document (the temporary folder is emptied at a restart).
        assertEqual(dirname(inserted[1]), work, 'beside the document');
      } finally {
        server.closeAllConnections();
        server.close();
        await closeForGood(app, pid);
      }
    },
  },
];
