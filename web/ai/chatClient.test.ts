// The chat client against a real endpoint on loopback (tests/servers): what
// goes out, what each answer becomes, and the time limits.
import { createServer } from 'node:http';
import { createServer as createNetServer, type AddressInfo } from 'node:net';
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { deltaEvent, sseData, startChatServer, streamedReply, type ChatServer } from '../../tests/servers/chatServer.mjs';
import type { LlmConfig } from './aiSettings';
import { hideKey, llmHeaders, probeLlm, streamChat } from './chatClient';
import { maxReplyChars } from './eventStream';
import { describeFetchError, replyTooLongMessage, streamCutMessage } from './fetchErrors';
import type { ChatMessage } from './llmResult';

let server: ChatServer;
const hello: ChatMessage[] = [{ role: 'user', content: '用一句话介绍你自己。' }];

beforeAll(async () => {
  server = await startChatServer({ key: 'sk-loopback-Key-42', models: ['alpha', 'beta'] });
});
afterAll(() => server.close());
beforeEach(() => {
  server.requests.length = 0;
});

function config(change: Partial<LlmConfig> = {}): LlmConfig {
  return { baseUrl: server.url, apiKey: server.key, model: 'alpha', temperature: 0.3, maxTokens: 512.5, ...change };
}

// A port where nothing listens: bound, then closed again.
async function deadUrl(): Promise<string> {
  const gone = await startChatServer();
  const url = gone.url;
  await gone.close();
  return url;
}

describe('requests', () => {
  it('a chat posts once to <base>/chat/completions with the headers and the body members in order', async () => {
    const pieces: string[] = [];
    const result = await streamChat(config({ baseUrl: `  ${server.url}//  `, model: ' alpha ' }), hello, { onToken: (p) => pieces.push(p) });
    expect(result).toMatchObject({ ok: true, data: { content: '你好，我是回环测试模型。', model: 'test-model' } });
    expect(pieces).toEqual(['你好', '，我是', '回环测试模型。']);
    const [sent] = server.chats();
    expect(sent.path).toBe('/v1/chat/completions');
    expect(sent.headers['content-type']).toBe('application/json');
    expect(sent.headers.accept).toBe('text/event-stream');
    expect(sent.headers.authorization).toBe(`Bearer ${server.key}`);
    // Member order and values exactly: the maximum rounded half up.
    expect(sent.body).toBe(JSON.stringify({ model: 'alpha', messages: hello, temperature: 0.3, max_tokens: 513, stream: true }));
    // The key travels in the Authorization header and nowhere else.
    expect(sent.body).not.toContain(server.key);
    expect(sent.path).not.toContain(server.key);
  });

  it('a probe GETs <base>/models with the JSON content type and the key', async () => {
    const result = await probeLlm(config({ baseUrl: server.url + '///' }));
    expect(result).toEqual({ ok: true, data: { models: [{ id: 'alpha' }, { id: 'beta' }] } });
    expect(server.requests.map((r) => [r.method, r.path])).toEqual([['GET', '/v1/models']]);
    expect(server.requests[0].headers['content-type']).toBe('application/json');
    expect(server.requests[0].headers.authorization).toBe(`Bearer ${server.key}`);
  });

  it('llmHeaders: a blank key sends no Authorization', () => {
    expect(llmHeaders(config({ apiKey: '   ' }))).toEqual({ 'Content-Type': 'application/json' });
    expect(llmHeaders(config({ apiKey: ' k ' }))).toEqual({ 'Content-Type': 'application/json', Authorization: 'Bearer k' });
  });
});

describe('refusals before anything is sent', () => {
  it.each([
    ['blank base URL', { baseUrl: ' / ' }, hello, 'no-model', '还没填 Base URL'],
    ['blank key (an endpoint without keys still needs some text)', { apiKey: '  ' }, hello, 'no-key', '还没填 API Key'],
    ['blank model', { model: '  ' }, hello, 'no-model', '还没填模型名'],
    ['no messages', {}, [], 'parse', '消息列表是空的'],
    ['a relative address', { baseUrl: 'v1' }, hello, 'network', 'Base URL 要是 http:// 或 https:// 开头的完整地址（现在是「v1」）'],
    ['another scheme', { baseUrl: 'ipc://localhost' }, hello, 'network', 'Base URL 要是 http:// 或 https:// 开头的完整地址（现在是「ipc://localhost」）'],
    ['a key that cannot be a header value', { apiKey: 'sk-密钥' }, hello, 'no-key', 'API Key 里混进了请求头放不下的字符（换行、全角或中文字符），重新复制一次'],
    ['a key with a line break inside', { apiKey: 'sk-a\nb' }, hello, 'no-key', 'API Key 里混进了请求头放不下的字符（换行、全角或中文字符），重新复制一次'],
  ] as const)('%s', async (_name, change, messages, kind, message) => {
    const result = await streamChat(config(change), [...messages]);
    expect(result).toEqual({ ok: false, kind, message });
    if (kind !== 'parse' && !('model' in change)) {
      expect((await probeLlm(config(change))).ok).toBe(false);
    }
    expect(server.requests).toEqual([]);
  });

  it('a caller signal that is already cancelled sends nothing and reports the limit', async () => {
    const controller = new AbortController();
    controller.abort();
    const result = await streamChat(config(), hello, { signal: controller.signal, timeoutMs: 60_000 });
    expect(result).toEqual({ ok: false, kind: 'timeout', message: '请求超时或被取消（上限 60000ms）' });
    await new Promise((r) => setTimeout(r, 50));
    expect(server.chats()).toEqual([]);
  });
});

describe('answers', () => {
  const long = '错'.repeat(250) + 'x'.repeat(200);
  it.each([
    [401, 'ignored', 'auth', 'Key 不被接受（HTTP 401）'],
    [403, long, 'auth', 'Key 不被接受（HTTP 403）'],
    [500, long, 'http', `端点返回 HTTP 500：${long.slice(0, 300)}`],
    [404, '', 'http', '端点返回 HTTP 404'],
    [429, '{"error":{"message":"slow down"}}', 'http', '端点返回 HTTP 429：{"error":{"message":"slow down"}}'],
    // 300 characters, not 300 code units: an emoji is never cut in half.
    [502, '😀'.repeat(301), 'http', `端点返回 HTTP 502：${'😀'.repeat(300)}`],
  ] as const)('HTTP %i', async (status, body, kind, message) => {
    server.script({ status, contentType: 'text/plain; charset=utf-8', chunks: body === '' ? [] : [body] });
    expect(await streamChat(config(), hello)).toEqual({ ok: false, kind, message });
  });

  it('an error body of many megabytes is not read to its end', async () => {
    const megabyte = 'e'.repeat(1 << 20);
    server.script({ status: 500, contentType: 'text/plain', chunks: Array.from({ length: 32 }, () => [megabyte, { delayMs: 20 }]).flat() });
    const result = await streamChat(config(), hello);
    expect(result).toEqual({ ok: false, kind: 'http', message: `端点返回 HTTP 500：${'e'.repeat(300)}` });
    const [sent] = server.chats();
    await expect.poll(() => sent.cutByClient, { timeout: 8000 }).toBe(true);
  });

  it('an error object in the stream after some text: http, the pieces already handed out', async () => {
    const pieces: string[] = [];
    server.script({ chunks: [deltaEvent('半句'), { delayMs: 10 }, sseData({ error: { message: 'upstream overloaded' } })] });
    expect(await streamChat(config(), hello, { onToken: (p) => pieces.push(p) })).toEqual({
      ok: false,
      kind: 'http',
      message: '端点在流里回了错误：upstream overloaded',
    });
    expect(pieces).toEqual(['半句']);
  });

  it.each([
    ['only role announcements', [sseData({ choices: [{ delta: { role: 'assistant' } }] }), 'data: [DONE]\n\n']],
    ['white space only', [deltaEvent('  '), deltaEvent('\n'), 'data: [DONE]\n\n']],
  ])('%s: empty', async (_name, chunks) => {
    server.script({ chunks });
    expect(await streamChat(config(), hello)).toEqual({ ok: false, kind: 'empty', message: '端点回了空内容。可能是模型名写错，或该端点不支持这个模型' });
  });

  it('an endpoint that ignores streaming answers one JSON object: its text, no pieces', async () => {
    const pieces: string[] = [];
    server.script({ contentType: 'application/json', chunks: [JSON.stringify({ model: 'served-as-json', choices: [{ message: { content: '一次给全' } }] })] });
    const result = await streamChat(config(), hello, { onToken: (p) => pieces.push(p) });
    expect(result).toMatchObject({ ok: true, data: { content: '一次给全', model: 'served-as-json' } });
    expect(pieces).toEqual([]);
  });

  it('a stream that never names a model gives the configured one; the reply is not trimmed', async () => {
    server.script({ chunks: [sseData({ choices: [{ delta: { content: ' 前后有空格 ' }, finish_reason: 'stop' }] })] });
    const result = await streamChat(config({ model: ' my-model ' }), hello);
    expect(result).toMatchObject({ ok: true, data: { content: ' 前后有空格 ', model: 'my-model' } });
    if (result.ok) expect(Number.isInteger(result.data.elapsed_ms) && result.data.elapsed_ms >= 0).toBe(true);
  });

  // Node's reader fails on a cut chunked body, the engine's ends as if the
  // answer were complete (the desktop tests show that one); an answer that
  // ends cleanly without its end marker is what the engine then sees.
  it.each([
    ['the connection cut inside a line', { chunks: [deltaEvent('开头'), { delayMs: 20 }, 'data: {"choices":[{"delta":{"con'], cut: true }],
    ['the connection cut between events', { chunks: [deltaEvent('开头'), { delayMs: 20 }], cut: true }],
    ['the answer ended without [DONE] or a finish reason', { chunks: [deltaEvent('开头'), { delayMs: 20 }] }],
    ['a reset right after the first piece', { chunks: [deltaEvent('开头'), { delayMs: 20 }], reset: true }],
  ])('%s: the stream broke off, not a success and not "unreachable"', async (_name, plan) => {
    const pieces: string[] = [];
    server.script(plan);
    const result = await streamChat(config(), hello, { onToken: (p) => pieces.push(p) });
    expect(result).toEqual({ ok: false, kind: 'network', message: streamCutMessage });
    expect(pieces).toEqual(['开头']);
  });

  it('an empty answer, or a reset before any of it, is a broken stream: nothing says it ended', async () => {
    server.script({ chunks: [] }, { chunks: [], reset: true });
    expect(await streamChat(config(), hello)).toEqual({ ok: false, kind: 'network', message: streamCutMessage });
    expect(await streamChat(config(), hello)).toEqual({ ok: false, kind: 'network', message: streamCutMessage });
  });

  it('a plain JSON answer cut short is a broken stream too', async () => {
    server.script({ contentType: 'application/json', chunks: ['{"choices":[{"message":{"content":"一次给'], cut: true });
    expect(await streamChat(config(), hello)).toEqual({ ok: false, kind: 'network', message: streamCutMessage });
  });

  it('a reply past its cap stops the request with its own message', async () => {
    const half = 'x'.repeat(maxReplyChars / 2 + 1);
    const pieces: string[] = [];
    server.script({ chunks: [deltaEvent(half), deltaEvent(half), deltaEvent(half), 'data: [DONE]\n\n'] });
    const result = await streamChat(config(), hello, { onToken: (p) => pieces.push(p) });
    expect(result).toEqual({ ok: false, kind: 'http', message: replyTooLongMessage });
    expect(pieces.length).toBe(1);
    const [sent] = server.chats();
    await expect.poll(() => sent.finished || sent.cutByClient, { timeout: 8000 }).toBe(true);
  });

  it('no connection at all: the unreachable message, for chat and probe', async () => {
    const url = await deadUrl();
    expect(await streamChat(config({ baseUrl: url }), hello)).toEqual({
      ok: false,
      kind: 'network',
      message: '连不上端点。可能是：代理没启动、端口不对，或被浏览器安全策略（CSP）拦了',
    });
    const probe = await probeLlm(config({ baseUrl: url }));
    expect(probe.ok).toBe(false);
    if (!probe.ok) {
      expect(probe.kind).toBe('network');
      expect(probe.message).toMatch(/^连不上端点。.*（探测耗时 \d+ms）$/);
    }
  });
});

describe('time limits and cancellation', () => {
  it('the limit covers the streaming of the reply, not only the first byte', async () => {
    const pieces: string[] = [];
    server.script({ chunks: [deltaEvent('a'), { delayMs: 30 }, deltaEvent('b')], stall: true });
    const started = Date.now();
    const result = await streamChat(config(), hello, { timeoutMs: 2000, onToken: (p) => pieces.push(p) });
    expect(result).toEqual({ ok: false, kind: 'timeout', message: '请求超时或被取消（上限 2000ms）' });
    expect(pieces).toEqual(['a', 'b']);
    expect(Date.now() - started).toBeGreaterThanOrEqual(1900);
  });

  it('the block rewrite limit of 60 s reads 60000ms; a caller cancel mid-stream is a timeout too', async () => {
    const controller = new AbortController();
    const pieces: string[] = [];
    server.script({ chunks: [deltaEvent('x')], stall: true });
    const running = streamChat(config(), hello, {
      timeoutMs: 60_000,
      signal: controller.signal,
      onToken: (p) => {
        pieces.push(p);
        controller.abort();
      },
    });
    expect(await running).toEqual({ ok: false, kind: 'timeout', message: '请求超时或被取消（上限 60000ms）' });
    expect(pieces).toEqual(['x']);
  });

  it('no piece is handed out after the call completed', async () => {
    const pieces: string[] = [];
    server.script({ chunks: [deltaEvent('in time'), { delayMs: 2500 }, deltaEvent('late')], stall: true });
    const result = await streamChat(config(), hello, { timeoutMs: 1500, onToken: (p) => pieces.push(p) });
    expect(result.ok).toBe(false);
    await new Promise((r) => setTimeout(r, 1500));
    expect(pieces).toEqual(['in time']);
  });

  it('a probe that runs into its limit: network, the cancel text and the elapsed time', async () => {
    // An address that takes the connection and never answers.
    const silent = createNetServer(() => {});
    await new Promise<void>((r) => silent.listen(0, '127.0.0.1', () => r()));
    const port = (silent.address() as AddressInfo).port;
    try {
      const result = await probeLlm(config({ baseUrl: `http://127.0.0.1:${port}/v1` }), 150);
      expect(result.ok).toBe(false);
      if (!result.ok) {
        expect(result.kind).toBe('network');
        expect(result.message).toMatch(/^请求超时或被取消（探测耗时 (\d+)ms）$/);
        expect(Number(/(\d+)ms/.exec(result.message)![1])).toBeGreaterThanOrEqual(140);
      }
    } finally {
      silent.close();
    }
  });
});

// A one-off endpoint that gives every request the same answer.
async function withEndpoint(status: number, type: string, body: string, use: (baseUrl: string) => Promise<void>) {
  const http = createServer((_req, res) => {
    res.writeHead(status, { 'Content-Type': type });
    res.end(body);
  });
  await new Promise<void>((r) => http.listen(0, '127.0.0.1', () => r()));
  try {
    await use(`http://127.0.0.1:${(http.address() as AddressInfo).port}/v1`);
  } finally {
    http.close();
  }
}

describe('probe answers', () => {
  it.each([
    ['mixed entries: only objects with a text id', { data: [{ id: 'ok' }, { id: 7 }, 'bare', null, { name: 'x' }] }, [{ id: 'ok' }]],
    ['no data member', { object: 'list' }, []],
    ['data that is not a list', { data: { id: 'x' } }, []],
  ])('%s', async (_name, answer, models) => {
    await withEndpoint(200, 'application/json', JSON.stringify(answer), async (baseUrl) => {
      expect(await probeLlm(config({ baseUrl }))).toEqual({ ok: true, data: { models } });
    });
  });

  it.each([
    [401, 'auth', 'Key 不被接受（HTTP 401）。检查是否复制完整、是否已轮换'],
    [503, 'http', '端点返回 HTTP 503'],
  ] as const)('HTTP %i', async (status, kind, message) => {
    await withEndpoint(status, 'text/plain', 'x'.repeat(1000), async (baseUrl) => {
      expect(await probeLlm(config({ baseUrl }))).toEqual({ ok: false, kind, message });
    });
  });

  it('a wrong key is refused by the endpoint: auth', async () => {
    expect(await probeLlm(config({ apiKey: 'sk-wrong' }))).toMatchObject({ ok: false, kind: 'auth' });
  });

  it('a body that is not JSON: network with the parse failure and the elapsed time', async () => {
    await withEndpoint(200, 'text/html', '<html>proxy login page</html>', async (baseUrl) => {
      const result = await probeLlm(config({ baseUrl }));
      expect(result).toMatchObject({ ok: false, kind: 'network' });
      if (!result.ok) expect(result.message).toMatch(/（探测耗时 \d+ms）$/);
    });
  });
});

describe('the key never shows in a message', () => {
  it.each([
    ['a bearer token', 'rejected header Authorization: Bearer sk-live-abc', 'k', 'rejected header Authorization: Bearer ***'],
    ['an Authorization value without Bearer', '{"authorization":"sk-live-abc"}', 'k', '{"authorization":"***"}'],
    ['key-like query parameters', 'GET /v1/models?api_key=sk-1&x=2&key=abc', 'k', 'GET /v1/models?api_key=***&x=2&key=***'],
    ['a long key standing as a word', 'no quota for sk-loopback-Key-42.', 'sk-loopback-Key-42', 'no quota for ***.'],
    ['a long key inside a longer word is not a key', 'id xsk-loopback-Key-42y', 'sk-loopback-Key-42', 'id xsk-loopback-Key-42y'],
    // A short key is made of letters any message has: replacing them would garble it.
    ['a short key is not hunted through the text', 'model not found: alpha', 'a', 'model not found: alpha'],
  ])('%s', (_name, text, key, hidden) => {
    expect(hideKey(text, key)).toBe(hidden);
  });

  it('a short key leaves the endpoint\'s message readable', async () => {
    server.script({ status: 404, contentType: 'text/plain', chunks: ['the model alpha does not exist'], anyKey: true });
    expect(await streamChat(config({ apiKey: 'e' }), hello, {})).toEqual({ ok: false, kind: 'http', message: '端点返回 HTTP 404：the model alpha does not exist' });
  });

  it('an endpoint that echoes the key in its error body', async () => {
    server.script({ status: 400, contentType: 'text/plain', chunks: [`invalid request for key ${server.key}, try again`] });
    const result = await streamChat(config(), hello);
    expect(result).toEqual({ ok: false, kind: 'http', message: '端点返回 HTTP 400：invalid request for key ***, try again' });
  });

  it('an error object in the stream that quotes the key', async () => {
    server.script({ chunks: [sseData({ error: { message: `quota used up for ${server.key}` } })] });
    const result = await streamChat(config(), hello);
    expect(result.ok || result.message.includes(server.key)).toBe(false);
  });
});

describe('describeFetchError', () => {
  it.each([
    [Object.assign(new Error('The operation was aborted.'), { name: 'AbortError' }), '请求超时或被取消'],
    [new TypeError('Failed to fetch'), '连不上端点。可能是：代理没启动、端口不对，或被浏览器安全策略（CSP）拦了'],
    [new TypeError('Load failed'), '连不上端点。可能是：代理没启动、端口不对，或被浏览器安全策略（CSP）拦了'],
    [new TypeError('NetworkError when attempting to fetch resource.'), '连不上端点。可能是：代理没启动、端口不对，或被浏览器安全策略（CSP）拦了'],
    [new TypeError('fetch failed'), '连不上端点。可能是：代理没启动、端口不对，或被浏览器安全策略（CSP）拦了'],
    [new SyntaxError('Unexpected token < in JSON'), 'Unexpected token < in JSON'],
    ['a bare text', 'a bare text'],
  ])('%s', (failure, message) => {
    expect(describeFetchError(failure)).toBe(message);
  });
});

describe('a long stream', () => {
  it('many small pieces with delays arrive in order and join to the reply', async () => {
    const words = Array.from({ length: 200 }, (_, i) => `词${i} `);
    server.script(streamedReply(words, { delayMs: 1 }));
    const pieces: string[] = [];
    const result = await streamChat(config(), hello, { onToken: (p) => pieces.push(p) });
    expect(pieces).toEqual(words);
    expect(result).toMatchObject({ ok: true, data: { content: words.join('') } });
  });
});
