// @vitest-environment jsdom
import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

type AccountModule = typeof import('./account');

const tokenKey = 'awzynjm-rhtppwk-xgrwi';

// The host's secret store behind a stand-in page bridge; a write can be made to fail.
function installDesktop(secrets: Map<string, string>, options: { failWrites?: boolean } = {}) {
  const bridge = {
    async invoke(cmd: string, args: Record<string, string>) {
      if (cmd === 'read_secret_cmd') return secrets.get(args.name!) ?? null;
      if (cmd === 'write_secret_cmd') {
        if (options.failWrites) throw '写入凭据失败';
        secrets.set(args.name!, args.value!);
        return null;
      }
      if (cmd === 'delete_secret_cmd') {
        secrets.delete(args.name!);
        return null;
      }
      throw `Command ${cmd} not found`;
    },
    transformCallback: () => 1,
    unregisterCallback: () => {},
    convertFileSrc: (p: string) => p,
    metadata: { currentWindow: { label: 'main' }, currentWebview: { windowLabel: 'main', label: 'main' } },
  };
  Object.defineProperty(window, '__VELMORA_IPC__', { value: bridge, configurable: true });
}

interface Call {
  url: string;
  method: string;
  headers: Record<string, string>;
  body: unknown;
}

// Answers by path: [status, body text]; a function may throw to fail the request.
function stubFetch(answers: Record<string, [number, string] | (() => never)>) {
  const calls: Call[] = [];
  const fetchMock = vi.fn(async (url: string, init: RequestInit) => {
    const headers: Record<string, string> = {};
    new Headers(init.headers).forEach((v, k) => (headers[k] = v));
    calls.push({ url, method: init.method ?? 'GET', headers, body: init.body ? JSON.parse(init.body as string) : undefined });
    const path = new URL(url).pathname.replace(/^\/api/, '');
    const answer = answers[path];
    if (!answer) return new Response('', { status: 404 });
    if (typeof answer === 'function') answer();
    const [status, text] = answer as [number, string];
    return new Response(text === '' ? null : text, { status });
  });
  vi.stubGlobal('fetch', fetchMock);
  return calls;
}

async function load(): Promise<AccountModule> {
  vi.resetModules();
  return import('./account');
}

let secrets: Map<string, string>;

beforeEach(() => {
  localStorage.clear();
  secrets = new Map();
});

afterEach(() => {
  vi.unstubAllGlobals();
  delete (window as { __VELMORA_IPC__?: unknown }).__VELMORA_IPC__;
});

describe('validateCredentials', () => {
  const nameMessage = '用户名 3~32 位，只能用字母、数字、下划线或连字符';
  it.each([
    ['  ab  ', 'password', nameMessage],
    ['  abc  ', 'password', ''],
    ['a'.repeat(32), 'password', ''],
    ['a'.repeat(33), 'password', nameMessage],
    ['user.name', 'password', nameMessage],
    ['写稿人', 'password', nameMessage],
    ['Ab_c-9', 'password', ''],
    ['ab', 'short', nameMessage], // the user name is tested first
    ['abc', 'seven77', '密码至少 8 位'],
    ['abc', ' 1234567', ''], // the password is not trimmed
    ['abc', '        ', ''],
    ['abc', '\u{1F600}'.repeat(4), ''], // 8 UTF-16 code units
  ])('%j / %j', async (username, password, expected) => {
    const { validateCredentials } = await load();
    expect(validateCredentials(username, password)).toBe(expected);
  });
});

describe('accountApiBase', () => {
  it.each([
    ['https://acct.example.org/api///', true, 'https://acct.example.org/api'],
    ['  http://localhost:9000/api/  ', false, 'http://localhost:9000/api'],
    ['   ', true, 'https://account.velmora.invalid/api'],
    [null, true, 'https://account.velmora.invalid/api'],
    ['   ', false, 'http://127.0.0.1:8788'],
    [null, false, 'http://127.0.0.1:8788'],
  ])('override %j, desktop %s: %s', async (override, desktop, expected) => {
    if (override !== null) localStorage.setItem('velmora-account-api', override);
    if (desktop) installDesktop(secrets);
    const { accountApiBase } = await load();
    expect(accountApiBase()).toBe(expected);
  });

  it('in a plain browser without an override every request is refused before sending', async () => {
    const calls = stubFetch({});
    const account = await load();
    const blocked = { ok: false, data: null, error: '本机接口地址被浏览器拦下了，请在桌面端里登录' };
    expect(await account.loginAccount('writer', 'password1')).toEqual(blocked);
    expect(await account.registerAccount('writer', 'password1')).toEqual(blocked);
    await account.storeAccountToken('t-1');
    expect(await account.fetchAccount()).toEqual(blocked);
    expect(await account.logoutAccount()).toEqual(blocked);
    expect(calls).toHaveLength(0);
  });
});

describe('accountRequest', () => {
  beforeEach(() => installDesktop(secrets));

  it.each<[string, number, string, { ok: boolean; data: unknown; error: string }]>([
    ['429 without a body', 429, '', { ok: false, data: null, error: '尝试太频繁，先等 15 分钟再来' }],
    ['401 without a body', 401, '', { ok: false, data: null, error: '登录已失效，请重新登录' }],
    ['401 with its own text', 401, '{"error":"令牌过期"}', { ok: false, data: null, error: '令牌过期' }],
    ['500 with an error text', 500, '{"error":"数据库挂了"}', { ok: false, data: null, error: '数据库挂了' }],
    ['502 without a body', 502, '', { ok: false, data: null, error: '服务端返回 502' }],
    ['403 whose error is not text', 403, '{"error":42}', { ok: false, data: null, error: '服务端返回 403' }],
    ['500 with a body that is not JSON', 500, '<html>oops</html>', { ok: false, data: null, error: '服务端返回 500' }],
    ['200 with a body that is not JSON', 200, 'hello', { ok: true, data: {}, error: '' }],
    ['200 with an empty body', 200, '', { ok: true, data: {}, error: '' }],
    ['200 with a JSON array', 200, '[1,2]', { ok: true, data: {}, error: '' }],
    ['201 with an object', 201, '{"token":"t"}', { ok: true, data: { token: 't' }, error: '' }],
  ])('%s', async (_name, status, body, expected) => {
    stubFetch({ '/x': [status, body] });
    const { accountRequest } = await load();
    expect(await accountRequest('/x', { method: 'POST' })).toEqual(expected);
  });

  it('a refused connection names the base', async () => {
    stubFetch({
      '/x': () => {
        throw new TypeError('Failed to fetch');
      },
    });
    const { accountRequest } = await load();
    expect(await accountRequest('/x', { method: 'GET' })).toEqual({
      ok: false,
      data: null,
      error: '连不上账号服务（https://account.velmora.invalid/api），检查网络后再试',
    });
  });

  it('sends JSON; the caller\'s headers win', async () => {
    const calls = stubFetch({ '/x': [200, '{}'] });
    const { accountRequest } = await load();
    await accountRequest('/x', { method: 'POST', headers: { 'content-type': 'text/plain', 'X-Extra': '1' }, body: '{"a":1}' });
    expect(calls).toEqual([
      {
        url: 'https://account.velmora.invalid/api/x',
        method: 'POST',
        headers: { 'content-type': 'text/plain', 'x-extra': '1' },
        body: { a: 1 },
      },
    ]);
  });
});

describe('the four operations', () => {
  beforeEach(() => installDesktop(secrets));

  it('a short password is refused before any request, at sign-in and at registration', async () => {
    const calls = stubFetch({ '/auth/login': [200, '{"token":"t"}'], '/auth/register': [200, '{"token":"t"}'] });
    const { loginAccount, registerAccount } = await load();
    for (const op of [loginAccount, registerAccount]) {
      expect(await op('writer', '1234567')).toEqual({ ok: false, data: null, error: '密码至少 8 位' });
    }
    expect(calls).toHaveLength(0);
  });

  it('registration sends the trimmed name and the password as typed, and keeps the token in the secret store', async () => {
    const calls = stubFetch({ '/auth/register': [200, '{"token":"tok-1"}'] });
    const { registerAccount } = await load();
    const result = await registerAccount('  abc  ', ' pass word ');
    expect(result).toEqual({ ok: true, data: { token: 'tok-1' }, error: '' });
    expect(calls[0]).toMatchObject({ method: 'POST', body: { username: 'abc', password: ' pass word ' } });
    expect(secrets.get(tokenKey)).toBe('tok-1');
    expect(Object.keys(localStorage)).toEqual([]);
  });

  it('fetch sends the bearer token; without a token it asks nothing', async () => {
    const calls = stubFetch({ '/me': [200, '{"account":{"username":"abc","plan":"pro"}}'] });
    const account = await load();
    expect(await account.fetchAccount()).toEqual({ ok: false, data: null, error: '还没登录' });
    expect(calls).toHaveLength(0);
    secrets.set(tokenKey, 'tok-2');
    const result = await account.fetchAccount();
    expect(account.accountFromResult(result)).toEqual({ username: 'abc', plan: 'pro' });
    expect(calls[0]).toMatchObject({ method: 'GET', headers: { authorization: 'Bearer tok-2' } });
  });

  it.each(['', '{"error":"会话不存在"}'])('a 401 from /me removes the token (body %j)', async (body) => {
    stubFetch({ '/me': [401, body] });
    secrets.set(tokenKey, 'tok-3');
    const { fetchAccount } = await load();
    expect((await fetchAccount()).ok).toBe(false);
    expect(secrets.has(tokenKey)).toBe(false);
  });

  it('a 500 from /me keeps the token; a 401 from /auth/login leaves an existing token alone', async () => {
    stubFetch({ '/me': [500, ''], '/auth/login': [401, '{"error":"用户名或密码不对"}'] });
    secrets.set(tokenKey, 'tok-4');
    const { fetchAccount, loginAccount } = await load();
    await fetchAccount();
    expect(await loginAccount('writer', 'password1')).toEqual({ ok: false, data: null, error: '用户名或密码不对' });
    expect(secrets.get(tokenKey)).toBe('tok-4');
  });

  it('sign-out without a token makes no request and succeeds; with one it deletes it even when the service fails', async () => {
    const calls = stubFetch({ '/auth/logout': [502, ''] });
    const { logoutAccount } = await load();
    expect(await logoutAccount()).toEqual({ ok: true, data: null, error: '' });
    expect(calls).toHaveLength(0);
    secrets.set(tokenKey, 'tok-5');
    expect(await logoutAccount()).toEqual({ ok: false, data: null, error: '服务端返回 502' });
    expect(calls[0]).toMatchObject({ method: 'POST', headers: { authorization: 'Bearer tok-5' } });
    expect(secrets.has(tokenKey)).toBe(false);
  });

  it('a token that cannot be stored leaves the user signed out', async () => {
    installDesktop(secrets, { failWrites: true });
    stubFetch({ '/auth/login': [200, '{"token":"tok-6"}'] });
    const { loginAccount, fetchAccount } = await load();
    expect((await loginAccount('writer', 'password1')).ok).toBe(true);
    expect(await fetchAccount()).toEqual({ ok: false, data: null, error: '还没登录' });
  });
});

describe('the legacy token in local storage', () => {
  it('moves into the secret store once and the key is gone; the next run finds no key', async () => {
    installDesktop(secrets);
    localStorage.setItem(tokenKey, 'old-token');
    const first = await load();
    // Two readers at once: both see the moved token.
    expect(await Promise.all([first.readAccountToken(), first.readAccountToken()])).toEqual(['old-token', 'old-token']);
    expect(secrets.get(tokenKey)).toBe('old-token');
    expect(localStorage.getItem(tokenKey)).toBeNull();

    const second = await load();
    expect(await second.readAccountToken()).toBe('old-token');
    expect(localStorage.length).toBe(0);
  });

  it('stays in place when the secret write fails, and sign-out removes it', async () => {
    installDesktop(secrets, { failWrites: true });
    stubFetch({ '/auth/logout': [200, ''] });
    localStorage.setItem(tokenKey, 'old-token');
    const account = await load();
    expect(await account.readAccountToken()).toBe('old-token');
    expect(localStorage.getItem(tokenKey)).toBe('old-token');
    await account.clearAccountToken();
    expect(localStorage.getItem(tokenKey)).toBeNull();
  });
});

describe('useAboutAccount', () => {
  it('fetches on each opening and drops an answer that arrives after closing', async () => {
    installDesktop(secrets);
    secrets.set(tokenKey, 'tok');
    let release: (r: Response) => void = () => {};
    const fetchMock = vi.fn(
      () =>
        new Promise<Response>((resolve) => {
          release = resolve;
        }),
    );
    vi.stubGlobal('fetch', fetchMock);
    const { useAboutAccount } = await load();
    const { result, rerender } = renderHook(({ open }) => useAboutAccount(open), { initialProps: { open: false } });
    expect(fetchMock).not.toHaveBeenCalled();

    rerender({ open: true });
    await vi.waitFor(() => expect(fetchMock).toHaveBeenCalledTimes(1));
    rerender({ open: false });
    await act(async () => release(new Response('{"account":{"username":"late"}}', { status: 200 })));
    expect(result.current.account).toBeNull();

    rerender({ open: true });
    await vi.waitFor(() => expect(fetchMock).toHaveBeenCalledTimes(2));
    await act(async () => release(new Response('{"account":{"username":"writer"}}', { status: 200 })));
    await vi.waitFor(() => expect(result.current.account).toEqual({ username: 'writer' }));
  });
});
