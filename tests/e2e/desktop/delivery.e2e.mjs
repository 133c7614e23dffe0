// What the writer's article becomes on its way out, in the real window: a
// document with a picture beside it (relative address), a picture elsewhere
// (absolute path), a code block and the "One Dark" theme. The preview shows
// both pictures; each delivery carries them and the theme's colours: the
// clipboard (its HTML flavour and its text), the HTML page on disk, the print
// page and the long image; the share page carries them without a path. A
// theme or platform picked just before an export is the one its page is in.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { solidPng } from './png.mjs';
import { imageMagick, quitApp } from './harness.mjs';
import { gtkHelper } from './gtk_helper_support.mjs';
import { linkSettings } from './share_support.mjs';
import {
  closeForGood,
  editorText,
  freshStorage,
  openOnFile,
  placeCaret,
  pressMod,
  recordStatuses,
  scriptDialogs,
  statusSaying,
  stopScriptingDialogs,
  waitFor,
} from './lifecycle_support.mjs';
import { startLinkServer } from '../../servers/linkServer.mjs';

// Under HOME, where a writer keeps documents.
const work = () => {
  const dir = mkdtempSync(join(process.env.HOME, 'velmora-delivery-'));
  mkdirSync(join(dir, 'pics'), { recursive: true });
  return dir;
};

const near = solidPng(37, 21, [0x33, 0x66, 0xcc]);
const far = solidPng(29, 17, [0xcc, 0x33, 0x33]);

/** The article and its two pictures: 37 × 21 blue beside it, 29 × 17 red in another folder. */
function article() {
  const folder = work();
  const elsewhere = mkdtempSync(join(process.env.HOME, 'velmora-pictures-'));
  writeFileSync(join(folder, 'pics', '封面 1.png'), near);
  const absolute = join(elsewhere, 'far away.png');
  writeFileSync(absolute, far);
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
  return { ...opened, folder, absolute, text };
}

/** The preview's pictures once both have loaded: alt, natural size and address. */
const previewPictures = (app) =>
  app.execute(() => {
    const d = document.querySelector('iframe[title="预览"]')?.contentDocument;
    const images = d ? [...d.images] : [];
    if (images.length < 2 || images.some((i) => !i.complete || i.naturalWidth === 0)) return null;
    return images.map((i) => ({ alt: i.alt, size: [i.naturalWidth, i.naturalHeight], src: i.getAttribute('src') }));
  });

async function chooseExport(app, kind) {
  await (await app.$('button[aria-label="发布产物"]')).click();
  await (await app.$(`[data-export-kind="${kind}"]`)).click();
}

/** The data URLs of a text's pictures, decoded. */
const inlinedPictures = (html) => [...html.matchAll(/src="data:image\/png;base64,([A-Za-z0-9+/=]+)"/g)].map((m) => Buffer.from(m[1], 'base64'));

/** How many pixels of each colour a PNG holds ("#RRGGBB" → count). */
function colours(path) {
  const out = execFileSync(imageMagick, [path, '-format', '%c', 'histogram:info:-'], { encoding: 'utf8', maxBuffer: 64 << 20 });
  const counts = {};
  for (const m of out.matchAll(/^\s*(\d+):.*?(#[0-9A-F]{6})/gim)) counts[m[2].toUpperCase()] = (counts[m[2].toUpperCase()] ?? 0) + Number(m[1]);
  return counts;
}

const oneDarkBackground = '#282c34';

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
        // The preview fills in steps the engine draws between: the code block may come after the pictures.
        const code = await waitFor('the code block in the preview', () =>
          app.execute(() => {
            const pre = document.querySelector('iframe[title="预览"]').contentDocument.querySelector('pre');
            return pre ? getComputedStyle(pre).backgroundColor : null;
          }),
        );
        assertEqual(code, 'rgb(40, 44, 52)', 'the code block in One Dark');

        // Publish mode's block editor shows the same two pictures.
        await pressMod(app, '3');
        const blocks = await waitFor(
          'both pictures in the block editor',
          () =>
            app.execute(() => {
              const images = [...document.querySelectorAll('[data-testid="publish-area"] img')].filter((i) => i.alt === '旁边' || i.alt === '别处');
              const loaded = images.filter((i) => i.complete && i.naturalWidth > 0).map((i) => [i.alt, i.naturalWidth, i.naturalHeight]);
              return loaded.length >= 2 ? loaded : null;
            }),
          20000,
        );
        assertEqual(
          blocks,
          [
            ['旁边', 37, 21],
            ['别处', 29, 17],
          ],
          'the block editor’s pictures, each the right file',
        );
      } finally {
        await closeForGood(app, pid);
      }
    },
  },
  {
    name: 'copy, HTML page, print page and long image each carry both pictures and One Dark\'s colours',
    async run({ openApp, assert, assertEqual }) {
      const { app, pid, folder, absolute } = await openArticle(openApp);
      try {
        await waitFor('both pictures in the preview', () => previewPictures(app), 20000);
        await recordStatuses(app);

        // Copy: the HTML flavour beside the same source as text.
        await (await app.$('//*[@data-testid="writing-publish-bar"]//button[.="复制 HTML"]')).click();
        const said = await statusSaying(app, '复制排版 HTML');
        assert(said.includes('2 张本地图片不会跟着过去'), `the status names the pictures left behind: ${said}`);
        const targets = execFileSync(gtkHelper(), ['clip-targets'], { encoding: 'utf8' }).split('\n');
        assert(targets.includes('text/html') && targets.includes('UTF8_STRING'), `both targets offered: ${targets.join(' ')}`);
        const text = execFileSync(gtkHelper(), ['clip-get'], { encoding: 'utf8' });
        const html = execFileSync(gtkHelper(), ['clip-get-html'], { encoding: 'utf8' });
        assertEqual(html, text, 'the HTML flavour is the text flavour');
        assert(html.includes(oneDarkBackground) && html.includes('#c678dd'), 'the code in One Dark');
        const sources = [...html.matchAll(/<img[^>]*src="([^"]*)"/g)].map((m) => decodeURIComponent(m[1]));
        assertEqual(sources, ['pics/封面 1.png', absolute], 'both pictures, as the document names them');

        // The HTML page on disk: both pictures inside it, byte for byte.
        const pagePath = join(folder, '交付导出.html');
        scriptDialogs({ save: [pagePath] });
        await chooseExport(app, 'html');
        await statusSaying(app, '已导出 ' + pagePath);
        const page = readFileSync(pagePath, 'utf8');
        const inPage = inlinedPictures(page);
        assertEqual(inPage.length, 2, 'two pictures in the page');
        assert(inPage[0].equals(near) && inPage[1].equals(far), 'each the right file');
        assert(!page.includes('far away') && !page.includes('pics/'), 'no path of this machine in the page');
        assert(page.includes(oneDarkBackground), 'the page’s code in One Dark');

        // The print page: its frame shows both pictures and the dark code block.
        await app.execute(() => {
          window.__printed = null;
          new MutationObserver((records) => {
            for (const r of records)
              for (const n of r.addedNodes)
                if (n.dataset?.velmoraPrint !== undefined)
                  n.addEventListener('load', () => {
                    const d = n.contentDocument;
                    window.__printed = {
                      title: d.title,
                      images: [...d.images].map((i) => [i.naturalWidth, i.naturalHeight]),
                      code: getComputedStyle(d.querySelector('pre')).backgroundColor,
                    };
                  });
          }).observe(document.body, { childList: true });
        });
        await chooseExport(app, 'pdf');
        const printed = await waitFor('the print page', () => app.execute(() => window.__printed), 20000);
        assertEqual(printed.images, [[37, 21], [29, 17]], 'both pictures in the print page');
        assertEqual(printed.code, 'rgb(40, 44, 52)', 'the printed code in One Dark');
        assertEqual(printed.title, '交付检查', 'the print page is titled by the article');

        // The long image: no question (nothing will be missing), both colours drawn.
        const pngPath = join(folder, '交付长图.png');
        scriptDialogs({ save: [pngPath] });
        await chooseExport(app, 'png');
        await statusSaying(app, '已导出 ' + pngPath);
        assert(existsSync(pngPath), 'the long image on disk');
        const drawn = colours(pngPath);
        // At the export's scale of 2 each picture covers four pixels per one of its own.
        assert((drawn['#3366CC'] ?? 0) >= 37 * 21 * 3, `the picture beside the document drawn: ${drawn['#3366CC']}`);
        assert((drawn['#CC3333'] ?? 0) >= 29 * 17 * 3, `the picture elsewhere drawn: ${drawn['#CC3333']}`);
        assert((drawn['#282C34'] ?? 0) > 1000, 'the code block in One Dark');
      } finally {
        stopScriptingDialogs();
        await closeForGood(app, pid);
      }
    },
  },
  {
    name: 'a long article exported as a page right after 代码高亮 One Dark, then right after 知乎: each page is in the look just picked',
    async run({ openApp, assert }) {
      await freshStorage(openApp);
      const folder = work();
      // Long enough that the preview's conversion lags the pick by far more than the clicks that follow it.
      const text = Array.from({ length: 4000 }, (_, i) => `第 ${i} 段，一些文字。\n\n\`\`\`js\nconst n${i} = "x";\n\`\`\`\n`).join('\n');
      const { app, pid } = await openOnFile(openApp, folder, '长文.md', text);
      try {
        const previewed = () =>
          app.execute(() => document.querySelector('iframe[title="预览"]')?.contentDocument?.querySelectorAll('pre').length ?? 0);
        await waitFor('the whole article in the preview', async () => (await previewed()) === 4000, 60000);
        await recordStatuses(app);
        const exportPage = async (name) => {
          const path = join(folder, name);
          scriptDialogs({ save: [path] });
          await chooseExport(app, 'html');
          await statusSaying(app, '已导出 ' + path, 60000);
          return readFileSync(path, 'utf8');
        };
        const blocksStyled = (page, pattern) => [...page.matchAll(pattern)].length;

        await (await app.$('button[aria-label="字号与字体"]')).click();
        await (await app.$('//*[@data-testid="display-popover"]//button[.//span[.="One Dark"]]')).click();
        const dark = await exportPage('深色.html');
        assert(blocksStyled(dark, /<pre[^>]*style="[^"]*background: #282c34/g) === 4000, 'every code block in One Dark');
        assert(blocksStyled(dark, /<pre[^>]*style="[^"]*background: #f6f7f9/g) === 0, 'none in the theme left');

        await (await app.$('//*[@data-testid="writing-publish-bar"]//button[contains(., "▾")]')).click();
        await (await app.$('[data-platform-id="zhihu"]')).click();
        const zhihu = await exportPage('知乎.html');
        assert(blocksStyled(zhihu, /<section style="[^"]*color: #1f2329/g) === 4000, 'every paragraph as zhihu sets it');
        assert(!zhihu.includes('#3f3f3f'), 'none as weixin sets it');
        assert(blocksStyled(zhihu, /<pre[^>]*style="[^"]*background: #282c34/g) === 4000, 'the code still in One Dark');
      } finally {
        stopScriptingDialogs();
        await closeForGood(app, pid);
      }
    },
  },
  {
    name: 'the share page sent to a loopback link service carries both pictures and no path of this machine',
    async run({ openApp, assert, assertEqual }) {
      const server = await startLinkServer();
      const { app, pid, absolute } = await openArticle(openApp);
      try {
        await waitFor('both pictures in the preview', () => previewPictures(app), 20000);
        await chooseExport(app, 'link');
        await linkSettings(app);
        await (await app.$('//label[contains(., "服务地址")]//input')).setValue(server.url);
        await (await app.$('input[placeholder="粘贴服务端给的密钥"]')).setValue(server.key);
        await (await app.$('//span[contains(., "变成一个链接")]')).click();
        const create = await app.$('//button[.="生成链接"]');
        await waitFor('the create button', () => create.isEnabled(), 20000);
        await create.click();
        await (await app.$('input[aria-label="分享链接"]')).waitForExist({ timeout: 20000 });
        assertEqual(server.requests.length, 1, 'one upload');
        const sent = server.requests[0].body.html;
        const home = process.env.HOME;
        for (const leak of [home, absolute, 'far away', '封面', 'pics/', 'asset:', 'file:']) assert(!sent.includes(leak), `the page names no local file (${leak})`);
        const inPage = inlinedPictures(sent);
        assertEqual(inPage.length, 2, 'both pictures inside the page');
        assert(inPage[0].equals(near) && inPage[1].equals(far), 'each the right file');
        assert(sent.includes(oneDarkBackground), 'the code in One Dark');
      } finally {
        await server.close();
        await closeForGood(app, pid);
      }
    },
  },
  {
    name: '二维码 «插入文章» right after a closing fence: its own paragraph, the fence whole, the picture beside the document',
    async run({ openApp, assert, assertEqual }) {
      const { app, pid, folder, text } = await openArticle(openApp);
      try {
        const fenceEnd = text.lastIndexOf('```') + 3;
        await placeCaret(app, fenceEnd);
        await (await app.$('button[aria-label="二维码"]')).click();
        await (await app.$('//label[contains(., "链接或文字")]//input')).setValue('https://s.test/报名');
        await (await app.$('//button[.="插入文章"]')).click();
        const inserted = await waitFor('the QR image in the text', async () => {
          const now = await editorText(app);
          return now !== text ? now : null;
        });
        const match = /^([\s\S]*```)\n\n!\[(velmora-qr-\d+)\]\(<([^>]+)>\)\n\n$/.exec(inserted);
        assert(match !== null, `a paragraph of its own after the fence: ${JSON.stringify(inserted.slice(fenceEnd - 3))}`);
        assertEqual(match[1], text.slice(0, fenceEnd), 'the text before it, the fence whole');
        assertEqual(match[3], join(folder, `${match[2]}.gif`), 'the picture beside the document');
        assertEqual(readFileSync(match[3]).subarray(0, 6).toString('latin1'), 'GIF87a', 'a GIF file there');
        // The preview shows it, and the code block is still one.
        const shown = await waitFor(
          'the QR picture in the preview',
          () =>
            app.execute(() => {
              const d = document.querySelector('iframe[title="预览"]')?.contentDocument;
              const qr = d ? [...d.images].find((i) => i.alt.startsWith('velmora-qr-')) : null;
              return qr && qr.complete && qr.naturalWidth > 0 ? { width: qr.naturalWidth, pres: d.querySelectorAll('pre').length } : null;
            }),
          20000,
        );
        assertEqual(shown.pres, 1, 'one code block');
      } finally {
        await closeForGood(app, pid);
      }
    },
  },
];
