// The import dialog in the real engine: HTML put on the host clipboard by the
// page, read back by "从剪贴板读", previewed, inserted at the cursor and taken
// out again by one Ctrl+Z; a link to a loopback page that allows cross-origin
// reads imports, one that does not shows the notice.
import { mkdtempSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { closeForGood, editorText, freshStorage, openOnFile, placeCaret, pressMod, waitFor } from './lifecycle_support.mjs';

const work = mkdtempSync(join(tmpdir(), 'velmora-import-'));

const page = (title) =>
  '<!doctype html><html><head><title>x</title><script>window.ranImported = true</script></head><body>' +
  '<nav><a href="/">首页</a></nav>' +
  `<article><h2>${title}</h2><p>这一段正文足够长，长得越过三十个可见字符的门槛，<b>粗体</b>也在里面。</p>` +
  '<p>&lt;img src=x onerror=alert(1)&gt; 是一段文字。</p></article>' +
  '<footer>版权所有</footer></body></html>';

const openOn = (openApp, name, text) => openOnFile(openApp, work, name, text);

async function openDialog(app) {
  await (await app.$('button[aria-label="导入网页"]')).click();
  const dialog = await app.$('[role="dialog"][aria-label="从别处导入一篇"]');
  await dialog.waitForExist({ timeout: 8000 });
  return dialog;
}

const shownMarkdown = (app) => app.execute(() => document.querySelector('[data-testid="import-markdown"]')?.textContent ?? null);

/** The body of the dialog's preview page, once it shows something. */
const previewBody = (app) =>
  app.execute(() => document.querySelector('[role="dialog"] iframe')?.contentDocument?.body?.innerHTML ?? '');

export const tests = [
  {
    name: 'HTML from the host clipboard: converted, previewed, inserted at the cursor, and taken out by one Ctrl+Z',
    async run({ openApp, assert, assertEqual }) {
      await freshStorage(openApp);
      const before = '前文\n\n后文\n';
      const { app, pid } = await openOn(openApp, 'import.md', before);
      try {
        const copied = await app.executeAsync((html, done) => {
          window.__velmoraAutomation.hostAdapter.copyText(html).then(() => done(true), (e) => done(String(e)));
        }, page('剪贴板来的标题'));
        assertEqual(copied, true, 'the page is on the host clipboard');
        await placeCaret(app, 2);
        await openDialog(app);
        await (await app.$('//button[.="从剪贴板读"]')).click();
        const markdown = await waitFor('the converted Markdown', async () => {
          const text = await shownMarkdown(app);
          return text && text.includes('## 剪贴板来的标题') ? text : null;
        });
        assert(markdown.includes('**粗体**'), 'bold kept');
        assert(!markdown.includes('首页') && !markdown.includes('版权所有'), 'navigation and footer left out');
        const source = await (await app.$('[data-testid="import-source"]')).getText();
        assert(source.startsWith('正文取自：<article> 元素'), `source line: ${source}`);
        const body = await waitFor('the preview', async () => {
          const html = await previewBody(app);
          return html.includes('剪贴板来的标题') ? html : null;
        });
        assert(!/<img/i.test(body), 'the escaped image tag stays text in the preview');
        assert(body.includes('&lt;img src=x onerror=alert(1)&gt;'), 'shown as text');
        assertEqual(await app.execute(() => window.ranImported ?? false), false, 'nothing of the page ran');

        await (await app.$('//button[.="插入到光标处"]')).click();
        const expected = '前文\n\n' + markdown.replace(/\n+$/, '') + '\n\n\n\n后文\n';
        await waitFor('the article at the cursor', async () => (await editorText(app)) === expected);
        assert(!(await (await app.$('[role="dialog"][aria-label="从别处导入一篇"]')).isExisting()), 'the dialog closed');
        const caret = await app.execute(() => window.__velmoraAutomation.editor().el.selectionStart);
        assertEqual(caret, 4, 'the caret on the first character of the article');

        await pressMod(app, 'z');
        await waitFor('one undo to take the import out', async () => (await editorText(app)) === before);
      } finally {
        await closeForGood(app, pid);
      }
    },
  },
  {
    name: 'a link to a loopback page: imported when it allows cross-origin reads, the notice when it does not; no cookie or credential sent',
    async run({ openApp, assert, assertEqual }) {
      const seen = [];
      const server = createServer((req, res) => {
        seen.push({ url: req.url, cookie: req.headers.cookie, authorization: req.headers.authorization });
        const headers = { 'Content-Type': 'text/html; charset=utf-8' };
        if (req.url === '/open') headers['Access-Control-Allow-Origin'] = '*';
        res.writeHead(200, headers);
        res.end(page(req.url === '/open' ? '链接来的标题' : '不许跨域'));
      });
      await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
      const base = `http://127.0.0.1:${server.address().port}`;
      await freshStorage(openApp);
      const { app, pid } = await openOn(openApp, 'link.md', '正文\n');
      try {
        await openDialog(app);
        const field = await app.$('input[aria-label="文章链接"]');
        await field.setValue(`${base}/open`);
        await (await app.$('//button[.="抓取"]')).click();
        await waitFor('the fetched article', async () => ((await shownMarkdown(app)) ?? '').includes('## 链接来的标题'), 20000);

        await field.setValue(`${base}/closed`);
        await (await app.$('//button[.="抓取"]')).click();
        await waitFor(
          'the cross-origin notice',
          async () => (await app.execute(() => document.querySelector('[role="dialog"] [role="status"]')?.textContent ?? '')).includes('不让跨域读取'),
          20000,
        );
        assertEqual(await shownMarkdown(app), null, 'the earlier article is cleared');
        assert(seen.some((r) => r.url === '/open'), 'the page was asked for');
        for (const r of seen) {
          assertEqual(r.cookie, undefined, `no cookie on ${r.url}`);
          assertEqual(r.authorization, undefined, `no authorization on ${r.url}`);
        }
      } finally {
        server.closeAllConnections();
        server.close();
        await closeForGood(app, pid);
      }
    },
  },
];
