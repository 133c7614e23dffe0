// The import dialog in the real engine: HTML put on the host clipboard by the
// page, read back by "从剪贴板读", previewed, inserted at the cursor and taken
// out again by one Ctrl+Z; a browser's copy (an HTML flavour beside the plain
// text) keeps its headings, lists and tables, read or pasted; a link to a
// loopback page imports through the host whether or not the site sends
// cross-origin headers, its relative pictures made absolute, and with no
// cookie or credential sent; other schemes are refused.
import { mkdtempSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startHelper } from './gtk_helper_support.mjs';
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

// The driver's clear and typing can interleave with the field's own render,
// leaving the new address after the old one: typed again until the field
// holds exactly it.
async function typeAddress(field, address) {
  await waitFor('the address typed', async () => {
    await field.setValue(address);
    return (await field.getValue()) === address;
  });
}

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
    name: 'a link to a loopback page without cross-origin headers imports through the host: redirect followed, relative pictures absolute, no cookie or credential sent, other schemes refused',
    async run({ openApp, assert, assertEqual }) {
      const seen = [];
      const server = createServer((req, res) => {
        seen.push({ url: req.url, cookie: req.headers.cookie, authorization: req.headers.authorization });
        if (req.url === '/moved') {
          res.writeHead(302, { Location: '/posts/article.html', 'Set-Cookie': 'session=secret; Path=/' });
          res.end();
          return;
        }
        if (req.url === '/missing') {
          res.writeHead(404, { 'Content-Type': 'text/html' });
          res.end('<p>没有</p>');
          return;
        }
        // No Access-Control-Allow-Origin: the page itself could not read this.
        res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
        res.end(page('链接来的标题').replace('</article>', '<p><img src="../img/pic.png" alt="图"></p></article>'));
      });
      await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
      const base = `http://127.0.0.1:${server.address().port}`;
      await freshStorage(openApp);
      const { app, pid } = await openOn(openApp, 'link.md', '正文\n');
      const notice = () => app.execute(() => document.querySelector('[role="dialog"] [role="status"]')?.textContent ?? '');
      try {
        await openDialog(app);
        const field = await app.$('input[aria-label="文章链接"]');
        await field.setValue(`${base}/moved`);
        await (await app.$('//button[.="抓取"]')).click();
        const markdown = await waitFor('the fetched article', async () => {
          const text = (await shownMarkdown(app)) ?? '';
          return text.includes('## 链接来的标题') ? text : null;
        }, 20000);
        assert(markdown.includes(`![图](${base}/img/pic.png)`), `the relative picture made absolute against the page: ${markdown}`);
        assertEqual(await app.execute(() => window.ranImported ?? false), false, 'nothing of the page ran');

        await typeAddress(field, `${base}/missing`);
        await (await app.$('//button[.="抓取"]')).click();
        let shown = '';
        await waitFor('the status notice', async () => (shown = await notice()).includes('网页回应 404'), 20000).catch((e) => {
          throw new Error(`${e.message}; the dialog said "${shown}", the server saw ${JSON.stringify(seen.map((s) => s.url))}`);
        });
        assertEqual(await shownMarkdown(app), null, 'the earlier article is cleared');

        await typeAddress(field, 'file:///etc/passwd');
        await (await app.$('//button[.="抓取"]')).click();
        let refused = '';
        await waitFor('the scheme refused', async () => (refused = await notice()).includes('只认 http/https 开头的网址'), 20000).catch((e) => {
          throw new Error(`${e.message}; the dialog said "${refused}", the server saw ${JSON.stringify(seen.map((s) => s.url))}`);
        });
        // The host refuses it as well, whoever asks.
        const direct = await app.executeAsync((done) => {
          window.__velmoraBridge.invoke('fetch_page_cmd', { url: 'file:///etc/passwd' }).then(
            () => done('answered'),
            (e) => done(String(e?.message ?? e)),
          );
        });
        assert(String(direct).includes('只认 http/https 开头的网址'), `the host refuses file: ${direct}`);

        assert(seen.some((r) => r.url === '/posts/article.html'), 'the redirect was followed');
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
  {
    name: "a browser's copy on the clipboard: read by 从剪贴板读 and pasted into the HTML field, headings, lists and tables kept",
    async run({ openApp, assert }) {
      await freshStorage(openApp);
      const { app, pid } = await openOn(openApp, 'clip-html.md', '正文\n');
      const html = '<h2>复制来的标题</h2><p>一段足够长的正文，越过三十个可见字符的门槛，里面还有<b>粗体</b>。</p>' +
        '<ul><li>第一项</li><li>第二项</li></ul><table><tr><th>名称</th><th>数</th></tr><tr><td>甲</td><td>1</td></tr></table>';
      const owner = await startHelper(['clip-set-html', html, '复制来的标题 一段足够长的正文 第一项 第二项']);
      try {
        await openDialog(app);
        await (await app.$('//button[.="从剪贴板读"]')).click();
        const markdown = await waitFor('the converted clipboard HTML', async () => {
          const text = (await shownMarkdown(app)) ?? '';
          return text.includes('## 复制来的标题') ? text : null;
        });
        assert(markdown.includes('- 第一项\n- 第二项'), `the list kept: ${markdown}`);
        assert(markdown.includes('| 名称 | 数 |'), `the table kept: ${markdown}`);
        assert(markdown.includes('**粗体**'), 'bold kept');

        // Ctrl+V into the emptied HTML field brings the same flavour.
        const area = await app.$('textarea[aria-label="网页 HTML"]');
        await app.execute(() => {
          const field = document.querySelector('textarea[aria-label="网页 HTML"]');
          Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value').set.call(field, '');
          field.dispatchEvent(new Event('input', { bubbles: true }));
        });
        await waitFor('the field emptied', async () => (await shownMarkdown(app)) === null);
        await area.click();
        await pressMod(app, 'v');
        await waitFor('the pasted HTML converted', async () => ((await shownMarkdown(app)) ?? '').includes('| 名称 | 数 |'));

        await (await app.$('//button[.="插入到光标处"]')).click();
        await waitFor('the article in the document', async () => ((await editorText(app)) ?? '').includes('## 复制来的标题'));
      } finally {
        owner.stop();
        await closeForGood(app, pid);
      }
    },
  },
];

