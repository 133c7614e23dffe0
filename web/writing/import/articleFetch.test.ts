import { createServer, type IncomingHttpHeaders, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { blankPageMessage, fetchArticleHtml, fetchFailedMessage, isHttpUrl, notHttpUrlMessage, statusFailedMessage, type PageReader } from './articleFetch';

// A real server on loopback: each path is one way a page can answer.
const page = '<html><body><p>正文 article</p></body></html>';
let server: Server;
let origin = '';
let seen: Array<{ url: string; headers: IncomingHttpHeaders }> = [];

beforeAll(async () => {
  server = createServer((req, res) => {
    seen.push({ url: req.url ?? '', headers: req.headers });
    switch (req.url) {
      case '/page':
        res.writeHead(200, { 'content-type': 'text/html; charset=utf-8' });
        res.end(page);
        return;
      case '/missing':
        res.writeHead(404, { 'content-type': 'text/html' });
        res.end('<p>not here</p>');
        return;
      case '/blank':
        res.writeHead(200, { 'content-type': 'text/html' });
        res.end(' \n\t ');
        return;
      case '/moved':
        res.writeHead(302, { location: '/page', 'set-cookie': 'session=1; Path=/' });
        res.end();
        return;
      case '/stall':
        // Headers and a first piece, then nothing more.
        res.writeHead(200, { 'content-type': 'text/html' });
        res.write('<p>first piece');
        return;
      case '/cut':
        res.writeHead(200, { 'content-type': 'text/html', 'content-length': '1000' });
        res.write('<p>only part');
        setTimeout(() => res.socket?.destroy(), 20);
        return;
      default:
        res.writeHead(500);
        res.end();
    }
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  origin = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
});

afterAll(async () => {
  server.closeAllConnections();
  await new Promise((resolve) => server.close(resolve));
});

beforeEach(() => {
  seen = [];
});

const failed = { ok: false, html: '', reason: fetchFailedMessage, url: '' };

describe('fetchArticleHtml', () => {
  it.each([
    ['a page', '/page', { ok: true, html: page, reason: '', url: '/page' }],
    ['a 404', '/missing', failed],
    ['a blank body', '/blank', failed],
    ['a redirect, followed: the address is where the page came from', '/moved', { ok: true, html: page, reason: '', url: '/page' }],
    ['a connection cut while the body is read', '/cut', failed],
  ])('%s', async (_name, path, expected) => {
    const url = expected.url === '' ? '' : `${origin}${expected.url}`;
    expect(await fetchArticleHtml(`${origin}${path}`)).toEqual({ ...expected, url });
  });

  it('ends a body that stalls after the headers within the limit, with the notice', async () => {
    const started = performance.now();
    expect(await fetchArticleHtml(`${origin}/stall`, 300)).toEqual(failed);
    // Well under the time a body without a limit would take (for ever); the
    // margin is for a loaded machine.
    expect(performance.now() - started).toBeLessThan(5_000);
    expect(seen.map((r) => r.url)).toEqual(['/stall']);
  });

  it('sends no cookie or credential, on the redirect either', async () => {
    await fetchArticleHtml(`${origin}/moved`);
    await fetchArticleHtml(`${origin}/moved`);
    expect(seen.map((r) => r.url)).toEqual(['/moved', '/page', '/moved', '/page']);
    for (const { headers } of seen) {
      expect(headers.cookie).toBeUndefined();
      expect(headers.authorization).toBeUndefined();
    }
  });

  it('accepts an address with white space around it', async () => {
    expect((await fetchArticleHtml(`  ${origin}/page \n`)).ok).toBe(true);
  });

  // Rows name the address as a function of the origin, which is known only once the server listens.
  it.each([
    ['no scheme', (o: string) => `${o.replace('http://', '')}/page`, notHttpUrlMessage],
    ['another scheme', () => 'ftp://127.0.0.1/page', notHttpUrlMessage],
    ['not text', () => 42, notHttpUrlMessage],
    ['user and password in the address', (o: string) => `${o.replace('http://', 'http://u:p@')}/page`, fetchFailedMessage],
  ])('%s: no request reaches the server', async (_name, address, reason) => {
    expect(await fetchArticleHtml(address(origin))).toEqual({ ok: false, html: '', reason, url: '' });
    expect(seen).toEqual([]);
  });
});

describe('fetchArticleHtml through a reader (the host)', () => {
  const reader =
    (answer: Awaited<ReturnType<PageReader>> | Error | string): PageReader =>
    async () => {
      if (answer instanceof Error || typeof answer === 'string') throw answer;
      return answer;
    };
  it.each([
    ['a page, with the address after redirects', reader({ status: 200, url: 'https://b.example/final', text: page }), { ok: true, html: page, reason: '', url: 'https://b.example/final' }],
    ['a 404', reader({ status: 404, url: 'https://a.example/x', text: page }), { ok: false, html: '', reason: statusFailedMessage(404), url: '' }],
    ['a blank body', reader({ status: 200, url: 'https://a.example/x', text: ' \n' }), { ok: false, html: '', reason: blankPageMessage, url: '' }],
    ["the host's refusal, as it words it", reader('网页超过 16 MiB，没有导入'), { ok: false, html: '', reason: '网页超过 16 MiB，没有导入', url: '' }],
    ['a refusal without words', reader(new Error('')), failed],
  ])('%s', async (_name, read, expected) => {
    expect(await fetchArticleHtml(' https://a.example/x ', 1000, read)).toEqual(expected);
  });

  it('is not asked for an address that is not http or https', async () => {
    let asked = 0;
    const read: PageReader = async () => {
      asked++;
      return { status: 200, url: '', text: page };
    };
    expect(await fetchArticleHtml('file:///etc/passwd', 1000, read)).toEqual({ ok: false, html: '', reason: notHttpUrlMessage, url: '' });
    expect(asked).toBe(0);
  });
});

describe('isHttpUrl', () => {
  it.each([
    ['https://a.example/x', true],
    [' HTTP://a ', true],
    ['http:/a', false],
    ['www.example.com', false],
    ['javascript:alert(1)', false],
    ['', false],
  ])('%s', (text, expected) => {
    expect(isHttpUrl(text)).toBe(expected);
  });
});
