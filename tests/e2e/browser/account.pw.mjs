// The account panel against a real account service on loopback: register,
// sign out, sign in, the account read again when the about dialog reopens,
// sign out — all through the page's own client. The token must never reach
// local storage, so every key is read after each step.
import { startAccountServer } from './accountServer.mjs';

function check(cond, message) {
  if (!cond) throw new Error(message);
}

// Every value the page keeps in local or session storage.
async function storedValues(page) {
  return page.evaluate(() => {
    const all = [];
    for (const store of [localStorage, sessionStorage]) {
      for (let i = 0; i < store.length; i++) {
        const key = store.key(i);
        all.push([key, store.getItem(key)]);
      }
    }
    return all;
  });
}

async function expectNoTokenStored(page, server, step) {
  const values = await storedValues(page);
  for (const token of server.issued) {
    for (const [key, value] of values) {
      check(!key.includes(token) && !(value ?? '').includes(token), `${step}: a token is in storage under ${key}`);
    }
  }
  check(!values.some(([key]) => key === 'awzynjm-rhtppwk-xgrwi'), `${step}: the legacy token key exists`);
}

async function openAbout(page) {
  const about = page.getByRole('button', { name: '关于 / 诊断', exact: true });
  // Off by default: switched on in the customisation panel.
  if ((await about.count()) === 0) {
    await page.getByRole('button', { name: '自定义工具栏', exact: true }).click();
    await page.locator('[data-testid="toolbar-customizer"] input[data-item="about"]').check();
    await page.getByRole('button', { name: '完成', exact: true }).click();
  }
  await about.click();
  await page.getByTestId('about-dialog').waitFor();
}

export const tests = [
  {
    name: 'register, sign out, sign in, reopen, sign out through the real client; no token in storage',
    async run({ page, base }) {
      const server = await startAccountServer();
      try {
        const api = `http://localhost:${server.port}/api`;
        const errors = [];
        page.on('pageerror', (e) => errors.push(String(e)));
        await page.goto(base);
        await page.evaluate((value) => localStorage.setItem('velmora-account-api', value), api);
        await page.reload();
        await page.getByTestId('app-root').waitFor();
        // The toolbar lives in the writing mode.
        await page.getByRole('tab', { name: '文档' }).click();

        await openAbout(page);
        const panel = page.getByTestId('account-panel');
        await panel.getByText(`（接口 ${api}）`, { exact: false }).waitFor();

        await panel.getByRole('button', { name: '没有账号？去注册', exact: true }).click();
        await panel.getByPlaceholder('用户名').fill('  writer_01  ');
        await panel.getByPlaceholder('密码（≥8 位）').fill('correct horse');
        await panel.getByRole('button', { name: '注册', exact: true }).click();
        await panel.getByText('注册并登录成功').waitFor();
        const line = await panel.getByTestId('account-line').textContent();
        check(line === '账号：writer_01 · 免费版', `account line after registering: ${line}`);
        await expectNoTokenStored(page, server, 'after registering');

        await panel.getByRole('button', { name: '退出登录', exact: true }).click();
        // The form comes back on the tab it was left on.
        await panel.getByRole('button', { name: '已有账号？去登录', exact: true }).click();
        check(server.sessions.size === 0, 'the service ended the session');

        await panel.getByPlaceholder('用户名').fill('writer_01');
        await panel.getByPlaceholder('密码（≥8 位）').fill('wrong password');
        await panel.getByRole('button', { name: '登录', exact: true }).click();
        await panel.getByText('用户名或密码不对').waitFor();
        await panel.getByPlaceholder('密码（≥8 位）').fill('correct horse');
        await panel.getByPlaceholder('密码（≥8 位）').press('Enter');
        await panel.getByText('已登录').waitFor();
        await expectNoTokenStored(page, server, 'after signing in');

        // Reopening fetches the account again.
        await page.keyboard.press('Escape');
        await page.getByTestId('about-dialog').waitFor({ state: 'detached' });
        const mesBefore = server.log.filter((r) => r.path === '/api/me').length;
        await openAbout(page);
        await page.getByTestId('account-line').filter({ hasText: '账号：writer_01 · 免费版' }).waitFor();
        check(server.log.filter((r) => r.path === '/api/me').length === mesBefore + 1, 'the reopened dialog read /me');

        await page.getByRole('button', { name: '退出登录', exact: true }).click();
        await page.getByTestId('account-panel').getByPlaceholder('用户名').waitFor();
        await expectNoTokenStored(page, server, 'after signing out');

        const calls = server.log.map((r) => `${r.method} ${r.path}`);
        const expected = [
          'POST /api/auth/register',
          'GET /api/me',
          'POST /api/auth/logout',
          'POST /api/auth/login',
          'POST /api/auth/login',
          'GET /api/me',
          'GET /api/me',
          'POST /api/auth/logout',
        ];
        // The first opening asks nothing: no token is stored yet.
        check(JSON.stringify(calls) === JSON.stringify(expected), `requests: ${calls.join(', ')}`);
        for (const r of server.log) check(r.contentType === 'application/json', `${r.path} sent ${r.contentType}`);
        const withBearer = server.log.filter((r) => r.path === '/api/me' || r.path === '/api/auth/logout');
        check(withBearer.every((r) => /^Bearer [0-9a-f]{48}$/.test(r.auth)), 'bearer token on /me and /auth/logout');
        const signIns = server.log.filter((r) => r.path === '/api/auth/login' || r.path === '/api/auth/register');
        check(signIns.every((r) => r.auth === ''), 'no bearer on sign-in or registration');
        check(errors.length === 0, errors.join('\n'));
      } finally {
        await server.close();
      }
    },
  },
];
