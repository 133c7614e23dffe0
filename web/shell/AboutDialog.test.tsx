// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { AboutDialog, exportDiagnosticsFile } from './AboutDialog';
import { AccountPanel } from '../services/account/AccountPanel';
import type { Account } from '../services/account/account';
import { diagnosticsFileName, diagnosticsReport, errorSummaryText, recordError } from '../services/diagnostics/errorLog';
import { hostAdapter } from '../host/hostAdapter';

// The panel talks to a stubbed service through the real client: a plain
// browser with an override base, so secrets live in the page's memory.
const base = 'http://localhost:8799/api';

type Route = [status: number, body: string];
function stubService(routes: Record<string, Route | (() => Promise<Route>)>) {
  const seen: string[] = [];
  vi.stubGlobal(
    'fetch',
    vi.fn(async (url: string) => {
      const path = url.slice(base.length);
      seen.push(path);
      const route = routes[path];
      const [status, body] = typeof route === 'function' ? await route() : (route ?? [404, '']);
      return new Response(body === '' ? null : body, { status });
    }),
  );
  return seen;
}

function deferred<T>() {
  let resolve!: (v: T) => void;
  const promise = new Promise<T>((r) => (resolve = r));
  return { promise, resolve };
}

beforeEach(() => {
  localStorage.clear();
  localStorage.setItem('velmora-account-api', base);
});

afterEach(async () => {
  cleanup();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  // Sign out of the page's in-memory secret store between tests.
  const { clearAccountToken } = await import('../services/account/account');
  await clearAccountToken();
});

function renderPanel(initial: Account | null = null) {
  const changes: Array<Account | null> = [];
  const view = render(<AccountPanel account={initial} onAccountChange={(a) => changes.push(a)} />);
  return { changes, view };
}

const field = (placeholder: string) => screen.getByPlaceholderText(placeholder) as HTMLInputElement;
const type = (placeholder: string, value: string) => fireEvent.change(field(placeholder), { target: { value } });

describe('AccountPanel', () => {
  it('the form: submit off until both fields hold text, the tab switch clears the error, the note names the base', async () => {
    stubService({ '/auth/login': [401, ''] });
    renderPanel();
    const submit = () => screen.getByRole('button', { name: '登录' });
    await waitFor(() => expect(submit()).toBeTruthy());
    expect(submit()).toHaveProperty('disabled', true);
    type('用户名', 'writer');
    expect(submit()).toHaveProperty('disabled', true);
    type('密码（≥8 位）', 'password1');
    expect(submit()).toHaveProperty('disabled', false);
    expect(screen.getByText(/账号只做身份与授权/).textContent).toBe(
      `账号只做身份与授权，稿子与设置仍在本机（接口 ${base}）。 没有找回密码：账号只丢失偏好，不丢稿子。`,
    );

    fireEvent.keyDown(field('密码（≥8 位）'), { key: 'Enter' });
    await screen.findByText('登录已失效，请重新登录');
    expect(field('密码（≥8 位）').value).toBe('password1'); // a refused sign-in keeps what was typed

    fireEvent.click(screen.getByRole('button', { name: '没有账号？去注册' }));
    expect(screen.queryByText('登录已失效，请重新登录')).toBeNull();
    expect(screen.getByRole('button', { name: '注册' })).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: '已有账号？去登录' }));
    expect(screen.getByRole('button', { name: '登录' })).toBeTruthy();
  });

  it.each([
    ['login', '登录', '/auth/login', '已登录'],
    ['register', '注册', '/auth/register', '注册并登录成功'],
  ])('%s: busy while it runs, then the account, the notice and an empty password', async (tab, label, path, notice) => {
    const answer = deferred<Route>();
    const seen = stubService({ [path]: () => answer.promise, '/me': [200, '{"account":{"username":"writer","plan":"pro"}}'] });
    const { changes } = renderPanel();
    if (tab === 'register') fireEvent.click(await screen.findByRole('button', { name: '没有账号？去注册' }));
    type('用户名', ' writer ');
    type('密码（≥8 位）', 'password1');
    fireEvent.click(screen.getByRole('button', { name: label }));
    const busy = await screen.findByRole('button', { name: '…' });
    expect(busy).toHaveProperty('disabled', true);
    fireEvent.click(busy); // no second submission
    answer.resolve([200, '{"token":"tok"}']);
    await screen.findByText(notice);
    expect(changes).toEqual([{ username: 'writer', plan: 'pro' }]);
    expect(seen).toEqual([path, '/me']);
    expect(screen.getByTestId('account-line').textContent).toBe('账号：（已登录）');
    expect(localStorage.getItem('awzynjm-rhtppwk-xgrwi')).toBeNull();
  });

  it('signed in but the account cannot be read: a 401 from /me signs out and shows why', async () => {
    stubService({ '/auth/login': [200, '{"token":"tok"}'], '/me': [401, ''] });
    const { changes } = renderPanel();
    type('用户名', 'writer');
    type('密码（≥8 位）', 'password1');
    fireEvent.click(await screen.findByRole('button', { name: '登录' }));
    await screen.findByText('登录已失效，请重新登录');
    expect(changes).toEqual([null]);
    expect(field('密码（≥8 位）').value).toBe('');
  });

  it('signed-in view: the account line, the note with its emphasis (no literal asterisks), and sign-out back to the form', async () => {
    const seen = stubService({ '/auth/logout': [500, ''] });
    const { storeAccountToken } = await import('../services/account/account');
    await storeAccountToken('tok');
    const { changes } = renderPanel({ username: 'writer', plan: '专业版' });
    expect(screen.getByTestId('account-line').textContent).toBe('账号：writer · 专业版');
    const note = screen.getByText('全部留在本机').parentElement!;
    expect(note.textContent).toBe('账号目前只用于身份与授权：你的稿子、设置与图片全部留在本机，没有任何上传接口。');
    expect(screen.getByText('全部留在本机').tagName).toBe('STRONG');
    fireEvent.click(screen.getByRole('button', { name: '退出登录' }));
    await waitFor(() => expect(changes).toEqual([null]));
    expect(seen).toEqual(['/auth/logout']);
  });

  it('a stored token alone shows the signed-in view', async () => {
    const { storeAccountToken } = await import('../services/account/account');
    await storeAccountToken('tok');
    renderPanel();
    expect((await screen.findByTestId('account-line')).textContent).toBe('账号：（已登录）');
  });
});

describe('AboutDialog', () => {
  function renderDialog(props: Partial<Parameters<typeof AboutDialog>[0]> = {}) {
    const calls = { close: 0, exported: 0, checked: 0 };
    render(
      <AboutDialog
        onClose={() => calls.close++}
        onExportDiagnostics={() => calls.exported++}
        onCheckUpdate={() => calls.checked++}
        updating={false}
        account={null}
        onAccountChange={() => {}}
        {...props}
      />,
    );
    return calls;
  }

  it('an empty ledger reads "没有记录到错误" with no last line', () => {
    renderDialog();
    expect(screen.getByRole('heading', { level: 2 }).textContent).toBe('Vel Velmora');
    expect(screen.getByText('版本 2.1.1')).toBeTruthy();
    expect(screen.getByTestId('about-error-totals').textContent).toBe('没有记录到错误');
    expect(screen.queryByTestId('about-error-last')).toBeNull();
  });

  it('shows the totals read at opening; clearing empties them at once; later errors wait for the next opening', () => {
    const at = new Date(2026, 2, 7, 9, 5).getTime();
    recordError({ kind: 'window', message: 'a', at: at - 1000 });
    recordError({ kind: 'window', message: 'a', at: at - 500 });
    recordError({ kind: 'promise', message: 'b', at });
    renderDialog();
    expect(screen.getByTestId('about-error-totals').textContent).toBe('3 次 / 2 类');
    expect(screen.getByTestId('about-error-last').textContent).toBe('最近一次 2026-03-07 09:05');
    act(() => recordError({ kind: 'window', message: 'c' }));
    expect(screen.getByTestId('about-error-totals').textContent).toBe('3 次 / 2 类');
    fireEvent.click(screen.getByRole('button', { name: '清空记录' }));
    expect(screen.getByTestId('about-error-totals').textContent).toBe('没有记录到错误');
    expect(screen.queryByTestId('about-error-last')).toBeNull();
  });

  it('copies the summary, off while the copy runs', async () => {
    const copy = deferred<void>();
    const writeText = vi.fn(() => copy.promise);
    vi.stubGlobal('navigator', { ...navigator, clipboard: { writeText } });
    renderDialog();
    const button = screen.getByRole('button', { name: '复制诊断信息' });
    fireEvent.click(button);
    expect(button).toHaveProperty('disabled', true);
    await waitFor(() => expect(writeText).toHaveBeenCalledWith(errorSummaryText()));
    await act(async () => copy.resolve());
    expect(button).toHaveProperty('disabled', false);
  });

  it('a failed copy re-enables the button and is left to the global handler', async () => {
    const vitestHandlers = process.listeners('unhandledRejection');
    process.removeAllListeners('unhandledRejection');
    const unhandled: unknown[] = [];
    process.on('unhandledRejection', (reason) => unhandled.push(reason));
    try {
      vi.stubGlobal('navigator', { ...navigator, clipboard: { writeText: () => Promise.reject(new Error('denied')) } });
      renderDialog();
      const button = screen.getByRole('button', { name: '复制诊断信息' });
      fireEvent.click(button);
      await waitFor(() => expect(button).toHaveProperty('disabled', false));
      await waitFor(() => expect(unhandled).toHaveLength(1));
      expect(String(unhandled[0])).toContain('denied');
    } finally {
      process.removeAllListeners('unhandledRejection');
      for (const h of vitestHandlers) process.on('unhandledRejection', h as (r: unknown) => void);
    }
  });

  it('export and update buttons call their owners; while checking the button reads 正在检查… and is off', () => {
    const calls = renderDialog();
    fireEvent.click(screen.getByRole('button', { name: '导出诊断文件' }));
    fireEvent.click(screen.getByRole('button', { name: '检查更新' }));
    expect(calls).toMatchObject({ exported: 1, checked: 1 });
    cleanup();
    renderDialog({ updating: true });
    expect(screen.getByRole('button', { name: '正在检查…' })).toHaveProperty('disabled', true);
  });

  it('closes on its button, on a press on the backdrop and on Escape, not on a press that starts on the card', () => {
    const calls = renderDialog();
    const card = screen.getByTestId('about-dialog');
    fireEvent.mouseDown(card);
    fireEvent.mouseUp(screen.getByTestId('about-backdrop'));
    fireEvent.click(screen.getByTestId('about-backdrop'));
    expect(calls.close).toBe(0);
    fireEvent.mouseDown(screen.getByTestId('about-backdrop'));
    expect(calls.close).toBe(1);
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(calls.close).toBe(2);
    fireEvent.click(screen.getByRole('button', { name: '关闭' }));
    expect(calls.close).toBe(3);
  });
});

describe('exportDiagnosticsFile', () => {
  const now = new Date(2026, 2, 7, 9, 5);
  it.each<[string, () => Promise<string | null>, string[]]>([
    ['a chosen path is reported', async () => '/tmp/report.txt', ['已导出 /tmp/report.txt']],
    ['a cancelled dialog reports nothing', async () => null, []],
    ['a failure is reported with its message', async () => Promise.reject(new Error('磁盘满了')), ['导出诊断文件失败：磁盘满了']],
    ['a thrown text is reported as it is', async () => Promise.reject('拒绝访问'), ['导出诊断文件失败：拒绝访问']],
  ])('%s', async (_name, answer, expected) => {
    const save = vi.spyOn(hostAdapter, 'saveTextAs').mockImplementation(answer);
    const status: string[] = [];
    await exportDiagnosticsFile((t) => status.push(t), now);
    expect(save).toHaveBeenCalledWith(diagnosticsFileName(now), diagnosticsReport(now));
    expect(status).toEqual(expected);
  });
});
