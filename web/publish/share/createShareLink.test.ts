// @vitest-environment jsdom
import { createServer, type IncomingHttpHeaders, type Server } from 'node:http';
import { createServer as createNetServer } from 'node:net';
import type { AddressInfo } from 'node:net';
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { createShareLink, shareLinkMaxBytes, type ShareLinkResult } from './createShareLink';

interface Seen {
  method: string;
  url: string;
  headers: IncomingHttpHeaders;
  rawHeaders: string[];
  body: string;
  bodyBytes: number;
}

// The service as a real server: each path answers in its own way.
const answers: Record<string, (body: string) => { status: number; type?: string; text?: string } | 'silent'> = {
  '/ok/api/links': () => ({ status: 200, text: JSON.stringify({ ok: true, id: 'a1', url: 'https://s.test/a1' }) }),
  '/json401/api/links': () => ({ status: 401, text: JSON.stringify({ ok: false, error: 'bad key' }) }),
  '/html401/api/links': () => ({ status: 401, type: 'text/html', text: '<h1>401</h1>' }),
  '/notok/api/links': () => ({ status: 200, text: JSON.stringify({ ok: false, error: '配额用完了' }) }),
  '/nourl/api/links': () => ({ status: 200, text: JSON.stringify({ ok: true, id: 'a1' }) }),
  '/e500/api/links': () => ({ status: 500, text: JSON.stringify({ error: '' }) }),
  '/echo/api/links': () => ({ status: 400, text: JSON.stringify({ ok: false, error: 'key secret-key-1 rejected' }) }),
  '/silent/api/links': () => 'silent',
};

let server: Server;
let base: string;
let closedPort: number;
let seen: Seen[] = [];

beforeAll(async () => {
  server = createServer((req, res) => {
    const chunks: Buffer[] = [];
    req.on('data', (c: Buffer) => chunks.push(c));
    req.on('end', () => {
      const raw = Buffer.concat(chunks);
      seen.push({ method: req.method ?? '', url: req.url ?? '', headers: req.headers, rawHeaders: req.rawHeaders, body: raw.toString('utf8'), bodyBytes: raw.length });
      const answer = answers[req.url ?? '']?.(raw.toString('utf8')) ?? { status: 404, text: 'no' };
      if (answer === 'silent') return;
      // One connection per request: a kept-alive one that the server's idle
      // limit closes just as a slow test (a 2 MB page on a loaded machine)
      // sends on it fails the send.
      res.writeHead(answer.status, { 'Content-Type': answer.type ?? 'application/json', Connection: 'close' });
      res.end(answer.text ?? '');
    });
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  base = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
  // A port that was just free and is closed again: nothing listens there.
  const probe = createNetServer();
  await new Promise<void>((resolve) => probe.listen(0, '127.0.0.1', resolve));
  closedPort = (probe.address() as AddressInfo).port;
  await new Promise<void>((resolve) => probe.close(() => resolve()));
});

afterAll(async () => {
  server.closeAllConnections();
  await new Promise<void>((resolve) => server.close(() => resolve()));
});

beforeEach(() => {
  seen = [];
});

const key = 'secret-key-1';
const page = { title: '标题', html: '<p>正文</p>' };

interface Row {
  name: string;
  url: () => string;
  adminKey?: string;
  html?: string;
  timeoutMs?: number;
  signal?: () => AbortSignal;
  expected: ShareLinkResult;
  requests: number;
}

const abortedSignal = () => {
  const c = new AbortController();
  c.abort();
  return c.signal;
};

const rows: Row[] = [
  { name: 'success, trailing slashes removed', url: () => `${base}/ok///`, expected: { ok: true, data: { id: 'a1', url: 'https://s.test/a1' } }, requests: 1 },
  { name: 'no address', url: () => '  / ', expected: { ok: false, kind: 'no-url', message: '还没填服务地址' }, requests: 0 },
  { name: 'a key of spaces', url: () => `${base}/ok`, adminKey: '   ', expected: { ok: false, kind: 'no-key', message: '还没填管理密钥' }, requests: 0 },
  { name: 'a blank page', url: () => `${base}/ok`, html: ' \n\u3000', expected: { ok: false, kind: 'empty', message: '正文是空的，没什么可链接的' }, requests: 0 },
  { name: 'exactly 2,097,152 bytes', url: () => `${base}/ok`, html: 'a'.repeat(shareLinkMaxBytes), expected: { ok: true, data: { id: 'a1', url: 'https://s.test/a1' } }, requests: 1 },
  { name: 'one byte more', url: () => `${base}/ok`, html: 'a'.repeat(shareLinkMaxBytes + 1), expected: { ok: false, kind: 'too-large', message: '正文 2.0MB，超过服务端 2MB 上限。图片走外链、或删几张大图再试' }, requests: 0 },
  { name: '700,000 Chinese characters', url: () => `${base}/ok`, html: '中'.repeat(700_000), expected: { ok: false, kind: 'too-large', message: '正文 2.0MB，超过服务端 2MB 上限。图片走外链、或删几张大图再试' }, requests: 0 },
  { name: '401 with JSON', url: () => `${base}/json401`, expected: { ok: false, kind: 'no-key', message: '管理密钥不被接受（HTTP 401）。检查是否复制完整' }, requests: 1 },
  { name: '401 with HTML', url: () => `${base}/html401`, expected: { ok: false, kind: 'parse', message: '服务端回了看不懂的内容（HTTP 401）' }, requests: 1 },
  { name: '200 with ok false', url: () => `${base}/notok`, expected: { ok: false, kind: 'http', message: '服务端返回 HTTP 200：配额用完了' }, requests: 1 },
  { name: '500 with an empty error', url: () => `${base}/e500`, expected: { ok: false, kind: 'http', message: '服务端返回 HTTP 500' }, requests: 1 },
  { name: 'no url', url: () => `${base}/nourl`, expected: { ok: false, kind: 'parse', message: '服务端回了不完整的结果（缺 id 或 url）' }, requests: 1 },
  { name: 'a service that echoes the key', url: () => `${base}/echo`, expected: { ok: false, kind: 'http', message: '服务端返回 HTTP 400：key *** rejected' }, requests: 1 },
  { name: 'a silent server past the time limit', url: () => `${base}/silent`, timeoutMs: 300, expected: { ok: false, kind: 'network', message: '请求超时或被取消' }, requests: 1 },
  { name: 'a signal aborted before the call', url: () => `${base}/ok`, signal: abortedSignal, expected: { ok: false, kind: 'network', message: '请求超时或被取消' }, requests: 0 },
];

describe('createShareLink against a real service', () => {
  it.each(rows)('$name', async (row) => {
    const result = await createShareLink(
      { serviceUrl: row.url(), adminKey: row.adminKey ?? `  ${key} ` },
      { title: page.title, html: row.html ?? page.html },
      { timeoutMs: row.timeoutMs, signal: row.signal?.() },
    );
    expect(result).toEqual(row.expected);
    // Give a silent server's request time to arrive before counting.
    await new Promise((r) => setTimeout(r, 20));
    expect(seen).toHaveLength(row.requests);
  });

  it('sends one POST with the trimmed key and title before html, the page whole', async () => {
    const html = 'a'.repeat(shareLinkMaxBytes);
    await createShareLink({ serviceUrl: `${base}/ok/`, adminKey: ` ${key}\t` }, { title: '标题', html });
    const [request] = seen;
    expect(request.method).toBe('POST');
    expect(request.url).toBe('/ok/api/links');
    expect(request.headers['x-admin-key']).toBe(key);
    expect(request.headers['content-type']).toBe('application/json');
    expect(Object.keys(JSON.parse(request.body))).toEqual(['title', 'html']);
    expect(JSON.parse(request.body).html.length).toBe(shareLinkMaxBytes);
    expect(request.bodyBytes).toBe(JSON.stringify({ title: '标题', html }).length + '标题'.length * 2);
  });

  it('cancels through the caller’s signal while waiting', async () => {
    const controller = new AbortController();
    const pending = createShareLink({ serviceUrl: `${base}/silent`, adminKey: key }, page, { signal: controller.signal });
    setTimeout(() => controller.abort(), 100);
    expect(await pending).toEqual({ ok: false, kind: 'network', message: '请求超时或被取消' });
  });

  it('reports a closed port as a network failure', async () => {
    const result = await createShareLink({ serviceUrl: `http://127.0.0.1:${closedPort}`, adminKey: key }, page);
    expect(result.ok).toBe(false);
    expect(result.ok === false && result.kind).toBe('network');
  });

  it('never throws, and never puts the key in a failure text', async () => {
    const strange = 'k\u0000\ney' + key;
    const result = await createShareLink({ serviceUrl: `${base}/ok`, adminKey: strange }, page);
    expect(result.ok).toBe(false);
    expect(JSON.stringify(result)).not.toContain(key);
    const bad = await createShareLink({ serviceUrl: 'not a url', adminKey: key }, page);
    expect(bad.ok === false && bad.kind).toBe('network');
    expect(JSON.stringify(bad)).not.toContain(key);
  });

  it('uploads the page cleaned of script, styles kept', async () => {
    const html = '<!doctype html>\n<html lang="zh-CN"><head><meta charset="utf-8"><meta http-equiv="refresh" content="0;url=https://evil.test"><title>T</title></head>' +
      '<body><style>p{color:red}</style><p style="color:blue" onclick="steal()">正文</p><script>steal()</script><a href="javascript:steal()">x</a></body></html>';
    await createShareLink({ serviceUrl: `${base}/ok`, adminKey: key }, { title: 'T', html });
    const sent: string = JSON.parse(seen[0].body).html;
    expect(sent.startsWith('<!doctype html>')).toBe(true);
    expect(sent).toContain('<meta charset="utf-8">');
    expect(sent).toContain('<title>T</title>');
    expect(sent).toContain('<style>p{color:red}</style>');
    expect(sent).toContain('style="color:blue"');
    for (const gone of ['script', 'onclick', 'javascript:', 'http-equiv', 'steal']) expect(sent).not.toContain(gone);
  });

  it.each([
    ['a whole page', (body: string) => `<!doctype html>\n<html lang="zh-CN"><head><title>T</title></head><body>${body}</body></html>`],
    ['a bare body', (body: string) => body],
  ])('%s goes out without a path of this machine: local pictures left out whole, web and inline ones kept', async (_name, wrap) => {
    const body = [
      '<p>正文</p>',
      '<p><img src="/home/writer/证件/%E8%BA%AB%E4%BB%BD%E8%AF%81.png" alt="身份证"></p>',
      '<img src="pics/cover.png" alt="封面">',
      '<img src="file:///home/writer/a.png" alt="a">',
      '<img src="asset://localhost/%2Fhome%2Fwriter%2Fb.png" alt="b">',
      '<img src="C:\\Users\\writer\\c.png" alt="c">',
      '<img src="https://cdn.test/web.png" alt="网图">',
      '<img src="data:image/png;base64,AAAA" alt="内嵌">',
      '<img src="https://cdn.test/w.png" srcset="/home/writer/2x.png 2x" alt="双">',
      '<a href="/home/writer/合同.pdf">合同</a> <a href="https://x.test/">网</a> <a href="#top">顶</a>',
    ].join('');
    await createShareLink({ serviceUrl: `${base}/ok`, adminKey: key }, { title: 'T', html: wrap(body) });
    const sent: string = JSON.parse(seen[0].body).html;
    for (const gone of ['/home/writer', 'writer', '身份证', 'cover', 'file:', 'asset:', '封面', '合同.pdf', '2x.png']) expect(sent).not.toContain(gone);
    expect(sent).toContain('<img src="https://cdn.test/web.png" alt="网图">');
    expect(sent).toContain('<img src="data:image/png;base64,AAAA" alt="内嵌">');
    expect(sent).toContain('<img src="https://cdn.test/w.png" alt="双">');
    expect(sent).toContain('<a>合同</a>');
    expect(sent).toContain('<a href="https://x.test/">网</a>');
    expect(sent).toContain('<a href="#top">顶</a>');
  });
});
