// Sign in, register or sign out, inside the about dialog. The root component
// owns the account; the panel reports every change through onAccountChange.
import { useCallback, useEffect, useRef, useState } from 'react';
import {
  accountApiBase,
  accountFromResult,
  fetchAccount,
  loginAccount,
  logoutAccount,
  readAccountToken,
  registerAccount,
  type Account,
} from './account';

export interface AccountPanelProps {
  account: Account | null;
  onAccountChange: (account: Account | null) => void;
}

type Tab = 'login' | 'register';

export function AccountPanel({ account, onAccountChange }: AccountPanelProps) {
  const [tab, setTab] = useState<Tab>('login');
  const [username, setUsername] = useState('');
  const [password, setPassword] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState('');
  const [notice, setNotice] = useState('');
  const [tokenStored, setTokenStored] = useState(false);
  // Guards against a second submission before the busy flag has rendered.
  const busyRef = useRef(false);
  const mounted = useRef(true);

  const refreshTokenStored = useCallback(async () => {
    const token = await readAccountToken();
    if (mounted.current) setTokenStored(token !== '');
  }, []);

  useEffect(() => {
    mounted.current = true;
    void refreshTokenStored();
    return () => {
      mounted.current = false;
    };
  }, [refreshTokenStored]);

  const canSubmit = !busy && username !== '' && password !== '';

  const handleSubmit = async () => {
    if (busyRef.current || username === '' || password === '') return;
    busyRef.current = true;
    setBusy(true);
    setError('');
    setNotice('');
    const signingUp = tab === 'register';
    try {
      const signed = await (signingUp ? registerAccount(username, password) : loginAccount(username, password));
      if (!signed.ok) {
        setError(signed.error);
        return;
      }
      const fetched = await fetchAccount();
      const who = accountFromResult(fetched);
      if (who) {
        onAccountChange(who);
        setNotice(signingUp ? '注册并登录成功' : '已登录');
      } else {
        onAccountChange(null);
        setError(fetched.error || '登录成功但没读到账号信息，请重试');
      }
      setPassword('');
    } finally {
      busyRef.current = false;
      if (mounted.current) setBusy(false);
      await refreshTokenStored();
    }
  };

  const handleLogout = async () => {
    if (busyRef.current) return;
    busyRef.current = true;
    setBusy(true);
    setError('');
    try {
      await logoutAccount();
      onAccountChange(null);
    } finally {
      busyRef.current = false;
      if (mounted.current) setBusy(false);
      await refreshTokenStored();
    }
  };

  if (account !== null || tokenStored) {
    return (
      <section className="rounded-xl border border-border p-4" data-testid="account-panel">
        <div className="flex items-center justify-between gap-3">
          <p className="min-w-0 truncate text-sm" data-testid="account-line">
            {'账号：' + (account?.username ?? '（已登录）') + (account?.plan ? ' · ' + account.plan : '')}
          </p>
          <button
            type="button"
            className="shrink-0 rounded-md border border-border px-3 py-1 text-xs hover:bg-surface-muted disabled:opacity-50"
            disabled={busy}
            onClick={() => void handleLogout()}
          >
            退出登录
          </button>
        </div>
        <p className="mt-2 text-xs leading-5 text-ink-muted">
          账号目前只用于身份与授权：你的稿子、设置与图片<strong className="font-semibold text-ink">全部留在本机</strong>，没有任何上传接口。
        </p>
        {notice !== '' && (
          <p className="mt-2 text-xs text-accent" data-testid="account-notice">
            {notice}
          </p>
        )}
      </section>
    );
  }

  return (
    <section className="rounded-xl border border-border p-4" data-testid="account-panel">
      <div className="flex items-center justify-between">
        <h3 className="text-sm font-semibold">账号</h3>
        <button
          type="button"
          className="text-xs text-accent hover:underline"
          onClick={() => {
            setTab(tab === 'login' ? 'register' : 'login');
            setError('');
          }}
        >
          {tab === 'login' ? '没有账号？去注册' : '已有账号？去登录'}
        </button>
      </div>
      <div className="mt-3 flex flex-col gap-2">
        <input
          type="text"
          className="rounded-md border border-border bg-surface px-2.5 py-1.5 text-sm outline-none focus:ring-2 focus:ring-accent/40"
          placeholder="用户名"
          autoComplete="username"
          value={username}
          onChange={(e) => setUsername(e.target.value)}
        />
        <input
          type="password"
          className="rounded-md border border-border bg-surface px-2.5 py-1.5 text-sm outline-none focus:ring-2 focus:ring-accent/40"
          placeholder="密码（≥8 位）"
          autoComplete={tab === 'login' ? 'current-password' : 'new-password'}
          value={password}
          onChange={(e) => setPassword(e.target.value)}
          onKeyDown={(e) => {
            if (e.key === 'Enter' && !e.nativeEvent.isComposing) {
              e.preventDefault();
              void handleSubmit();
            }
          }}
        />
        <button
          type="button"
          className="rounded-md bg-accent px-3 py-1.5 text-sm font-medium text-accent-ink disabled:opacity-50"
          disabled={!canSubmit}
          onClick={() => void handleSubmit()}
        >
          {busy ? '…' : tab === 'login' ? '登录' : '注册'}
        </button>
        {error !== '' && (
          <p className="text-xs text-red-600" data-testid="account-error">
            {error}
          </p>
        )}
      </div>
      <p className="mt-3 text-xs leading-5 text-ink-muted">
        {'账号只做身份与授权，稿子与设置仍在本机（接口 ' + accountApiBase() + '）。 没有找回密码：账号只丢失偏好，不丢稿子。'}
      </p>
    </section>
  );
}
