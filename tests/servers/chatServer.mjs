// A small OpenAI-compatible chat endpoint on loopback for the tests: lists
// models, streams chat completions as server-sent events with delays, answers
// CORS preflights (the desktop page's origin is a custom scheme, so every call
// from it is cross-origin), checks the key and logs what came in. A test can
// script the next answers: a status with a body, a plain JSON answer, chunks
// of raw bytes, a stream that stalls, a connection cut or reset in the middle,
// or answers without cross-origin headers.
import { createServer } from 'node:http';
import { setTimeout as sleep } from 'node:timers/promises';

export function sseData(object) {
  return `data: ${JSON.stringify(object)}\n\n`;
}

export function deltaEvent(content, model = 'test-model') {
  return sseData({ id: 'c1', object: 'chat.completion.chunk', model, choices: [{ index: 0, delta: { content } }] });
}

/** The default reply: a role announcement, the pieces, a finish and [DONE]. */
export function streamedReply(pieces, { model = 'test-model', delayMs = 15 } = {}) {
  const chunks = [sseData({ model, choices: [{ index: 0, delta: { role: 'assistant' } }] })];
  for (const piece of pieces) chunks.push({ delayMs }, deltaEvent(piece, model));
  chunks.push({ delayMs }, sseData({ model, choices: [{ index: 0, delta: {}, finish_reason: 'stop' }] }), 'data: [DONE]\n\n');
  return { chunks };
}

export async function startChatServer({ key = 'sk-loopback-test', models = ['test-model', 'other-model'], host = '127.0.0.1', crossOrigin = true } = {}) {
  const requests = [];
  const scripted = [];
  const sockets = new Set();
  let fallback = streamedReply(['你好', '，我是', '回环测试模型。']);

  const corsHeaders = (req) => (!crossOrigin ? {} : {
    'Access-Control-Allow-Origin': req.headers.origin ?? '*',
    'Access-Control-Allow-Methods': 'GET, POST, OPTIONS',
    'Access-Control-Allow-Headers': 'Content-Type, Authorization, Accept',
    'Access-Control-Max-Age': '0',
    Vary: 'Origin',
  });

  const server = createServer(async (req, res) => {
    const chunks = [];
    for await (const c of req) chunks.push(c);
    const raw = Buffer.concat(chunks).toString('utf8');
    const path = new URL(req.url, 'http://x').pathname;
    const entry = { method: req.method, path, headers: { ...req.headers }, body: raw, finished: false, cutByClient: false };
    requests.push(entry);
    res.on('finish', () => (entry.finished = true));
    res.on('close', () => {
      if (!entry.finished) entry.cutByClient = true;
    });
    const cors = corsHeaders(req);
    if (req.method === 'OPTIONS') {
      res.writeHead(204, cors);
      res.end();
      return;
    }
    const authorised = req.headers.authorization === `Bearer ${key}`;
    if (req.method === 'GET' && path.endsWith('/models')) {
      if (!authorised) {
        res.writeHead(401, { ...cors, 'Content-Type': 'application/json' });
        res.end(JSON.stringify({ error: { message: 'bad key' } }));
        return;
      }
      res.writeHead(200, { ...cors, 'Content-Type': 'application/json' });
      res.end(JSON.stringify({ object: 'list', data: models.map((id) => ({ id, object: 'model' })) }));
      return;
    }
    if (req.method === 'POST' && path.endsWith('/chat/completions')) {
      const plan = scripted.length > 0 ? scripted.shift() : fallback;
      if (!authorised && !plan.anyKey) {
        res.writeHead(401, { ...cors, 'Content-Type': 'application/json' });
        res.end(JSON.stringify({ error: { message: 'bad key' } }));
        return;
      }
      res.writeHead(plan.status ?? 200, { ...cors, 'Content-Type': plan.contentType ?? 'text/event-stream; charset=utf-8', 'Cache-Control': 'no-cache' });
      res.flushHeaders();
      for (const chunk of plan.chunks ?? []) {
        if (res.destroyed) return;
        if (typeof chunk === 'object' && chunk !== null && 'delayMs' in chunk) await sleep(chunk.delayMs);
        else if (!res.write(chunk)) await new Promise((resolve) => res.once('drain', resolve).once('close', resolve));
      }
      if (plan.cut || plan.reset) {
        // Give the written bytes a moment to leave, then drop the connection
        // without ending the chunked body (a reset: with a TCP RST).
        await sleep(plan.cutAfterMs ?? 30);
        if (plan.reset) req.socket.resetAndDestroy();
        else req.socket.destroy();
        return;
      }
      if (plan.stall) return;
      res.end();
      return;
    }
    res.writeHead(404, cors);
    res.end('not found');
  });
  server.on('connection', (socket) => {
    sockets.add(socket);
    socket.on('close', () => sockets.delete(socket));
  });
  await new Promise((resolve) => server.listen(0, host, resolve));
  const { port } = server.address();

  return {
    port,
    key,
    origin: `http://${host}:${port}`,
    url: `http://${host}:${port}/v1`,
    requests,
    /** The next chat answers, in order; after them the default reply. */
    script(...plans) {
      scripted.push(...plans);
    },
    setDefault(plan) {
      fallback = plan;
    },
    chats() {
      return requests.filter((r) => r.method === 'POST');
    },
    close() {
      for (const s of sockets) s.destroy();
      return new Promise((resolve) => server.close(() => resolve()));
    },
  };
}
