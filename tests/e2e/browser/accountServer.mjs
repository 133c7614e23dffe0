// A small account service on loopback for the browser tests: the four
// endpoints under /api, users and sessions in memory, and a log of what came in.
import { randomBytes } from 'node:crypto';
import { createServer } from 'node:http';

export async function startAccountServer() {
  const users = new Map(); // name -> password
  const sessions = new Map(); // token -> name
  const log = [];
  const issued = [];

  const server = createServer((req, res) => {
    const origin = req.headers.origin;
    const headers = {
      'Access-Control-Allow-Origin': origin ?? '*',
      'Access-Control-Allow-Methods': 'GET, POST',
      'Access-Control-Allow-Headers': 'Content-Type, Authorization',
      Vary: 'Origin',
    };
    const send = (status, body) => {
      res.writeHead(status, { ...headers, 'Content-Type': 'application/json; charset=utf-8' });
      res.end(body === undefined ? '' : JSON.stringify(body));
    };
    if (req.method === 'OPTIONS') {
      res.writeHead(204, headers);
      res.end();
      return;
    }
    let raw = '';
    req.setEncoding('utf8');
    req.on('data', (chunk) => (raw += chunk));
    req.on('end', () => {
      const path = new URL(req.url, 'http://x').pathname;
      const auth = req.headers.authorization ?? '';
      log.push({ method: req.method, path, auth, contentType: req.headers['content-type'] ?? '' });
      let body = {};
      try {
        body = raw ? JSON.parse(raw) : {};
      } catch {
        return send(400, { error: '请求体不是 JSON' });
      }
      const bearer = auth.startsWith('Bearer ') ? auth.slice(7) : '';
      const issue = (name) => {
        const token = randomBytes(24).toString('hex');
        sessions.set(token, name);
        issued.push(token);
        return token;
      };
      if (req.method === 'POST' && path === '/api/auth/register') {
        if (users.has(body.username)) return send(409, { error: '用户名已被占用' });
        users.set(body.username, body.password);
        return send(200, { token: issue(body.username) });
      }
      if (req.method === 'POST' && path === '/api/auth/login') {
        if (users.get(body.username) !== body.password) return send(401, { error: '用户名或密码不对' });
        return send(200, { token: issue(body.username) });
      }
      if (req.method === 'GET' && path === '/api/me') {
        const name = sessions.get(bearer);
        if (!name) return send(401);
        return send(200, { account: { username: name, plan: '免费版' } });
      }
      if (req.method === 'POST' && path === '/api/auth/logout') {
        sessions.delete(bearer);
        return send(200, {});
      }
      return send(404, { error: '没有这个接口' });
    });
  });

  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(0, '127.0.0.1', resolve);
  });
  const { port } = server.address();
  return {
    port,
    log,
    issued,
    sessions,
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}
