// A small share-link service on loopback for the tests: POST /api/links with
// the JSON {title, html} and the header X-Admin-Key. A wrong key gets 401; a
// test can make the next answers stall (never answer) or fail. CORS
// preflights are answered, since the desktop page's origin is a custom scheme.
import { createServer } from 'node:http';

export async function startLinkServer({ key = 'link-admin-test', host = '127.0.0.1' } = {}) {
  const requests = [];
  const plans = [];
  let counter = 0;
  const server = createServer((req, res) => {
    const chunks = [];
    req.on('data', (c) => chunks.push(c));
    req.on('end', () => {
      const cors = {
        'Access-Control-Allow-Origin': req.headers.origin ?? '*',
        'Access-Control-Allow-Methods': 'POST, OPTIONS',
        'Access-Control-Allow-Headers': 'Content-Type, X-Admin-Key',
        'Access-Control-Max-Age': '0',
      };
      if (req.method === 'OPTIONS') {
        res.writeHead(204, cors);
        res.end();
        return;
      }
      const raw = Buffer.concat(chunks).toString('utf8');
      let body = null;
      try {
        body = JSON.parse(raw);
      } catch {
        body = null;
      }
      const entry = { method: req.method, path: new URL(req.url, 'http://x').pathname, key: req.headers['x-admin-key'] ?? null, body, closedEarly: false };
      requests.push(entry);
      res.on('close', () => {
        if (!res.writableFinished) entry.closedEarly = true;
      });
      const plan = plans.length > 0 ? plans.shift() : 'ok';
      if (plan === 'stall') return;
      const json = (status, value) => {
        res.writeHead(status, { ...cors, 'Content-Type': 'application/json' });
        res.end(JSON.stringify(value));
      };
      if (req.method !== 'POST' || entry.path !== '/api/links') return json(404, { ok: false, error: 'not found' });
      if (entry.key !== key) return json(401, { ok: false, error: 'bad key' });
      if (typeof plan === 'number') return json(plan, { ok: false, error: `scripted ${plan}` });
      counter += 1;
      const id = `d${counter}`;
      json(200, { ok: true, id, url: `https://share.test/p/${id}` });
    });
  });
  const sockets = new Set();
  server.on('connection', (s) => {
    sockets.add(s);
    s.on('close', () => sockets.delete(s));
  });
  await new Promise((resolve) => server.listen(0, host, resolve));
  const { port } = server.address();
  return {
    port,
    key,
    url: `http://${host}:${port}`,
    requests,
    /** The next answers in order: 'ok', 'stall' (never answered) or an HTTP status to fail with. */
    script(...next) {
      plans.push(...next);
    },
    close() {
      for (const s of sockets) s.destroy();
      return new Promise((resolve) => server.close(() => resolve()));
    },
  };
}
