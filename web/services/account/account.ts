// The client of the maker's account service: identity only, nothing in the
// program depends on it. Four JSON requests with a bearer token; the token
// lives in the secret store, never in local storage.
//
// Build-time setting (Vite):
//   VITE_VELMORA_SERVICE_ORIGIN  https origin of the account service; the
//                                built-in base is this origin + "/api".
//                                Default "https://account.velmora.invalid",
//                                the same as the host's VELMORA_SERVICE_ORIGIN,
//                                whose origin stands in the page's connect-src.
import { useEffect, useState } from 'react';
import { deleteSecret, isDesktopShell, readSecret, writeSecret } from '../../host/hostAdapter';
import { storageGetString, storageKeys, storageRemove } from '../../host/storage';

export interface Account {
  username: string;
  plan?: string;
}

export interface AccountResult {
  ok: boolean;
  data: Record<string, unknown> | null;
  /** The message to show; empty when ok. */
  error: string;
}

export interface AccountRequestInit {
  method: string;
  headers?: Record<string, string>;
  body?: string;
}

export const accountTokenSecretName = 'awzynjm-rhtppwk-xgrwi';
export const defaultServiceOrigin = 'https://account.velmora.invalid';
export const browserAccountApiBase = 'http://127.0.0.1:8788';

function withoutTrailingSlashes(text: string): string {
  return text.replace(/\/+$/, '');
}

function configuredServiceOrigin(): string {
  const env = (import.meta.env?.VITE_VELMORA_SERVICE_ORIGIN as string | undefined) ?? '';
  const origin = withoutTrailingSlashes(env.trim());
  return origin === '' ? defaultServiceOrigin : origin;
}

/** The built-in base inside the desktop shell. */
export const builtInAccountApiBase = `${configuredServiceOrigin()}/api`;

/** Read anew on every request: an override in local storage wins. */
export function accountApiBase(): string {
  const override = withoutTrailingSlashes(storageGetString(storageKeys.velmoraAccountApi, '').trim());
  if (override !== '') return override;
  return isDesktopShell ? builtInAccountApiBase : browserAccountApiBase;
}

// --- token ---------------------------------------------------------------------

// The one-time move of a token an earlier version kept in local storage. It
// runs once per page; callers that arrive while it runs wait for it, so none
// of them reads the secret store before the moved token is there.
let legacyMove: Promise<string> | null = null;

async function moveLegacyToken(): Promise<string> {
  const legacy = storageGetString(storageKeys.velmoraAccountToken, '');
  if (legacy === '') return '';
  try {
    await writeSecret(accountTokenSecretName, legacy);
  } catch {
    // Left for the next run; this run still uses it once.
    return legacy;
  }
  storageRemove(storageKeys.velmoraAccountToken);
  return '';
}

async function readStoredToken(): Promise<string> {
  try {
    return (await readSecret(accountTokenSecretName)) ?? '';
  } catch {
    return '';
  }
}

export async function readAccountToken(): Promise<string> {
  if (legacyMove === null) {
    legacyMove = moveLegacyToken();
    const unmoved = await legacyMove;
    if (unmoved !== '') return unmoved;
  } else {
    await legacyMove;
  }
  return readStoredToken();
}

export async function storeAccountToken(token: string): Promise<void> {
  try {
    await writeSecret(accountTokenSecretName, token);
  } catch {
    // The user stays signed out; the next fetch says so.
  }
}

export async function clearAccountToken(): Promise<void> {
  // A legacy copy that could not be moved must not sign the user in again
  // at the next start.
  storageRemove(storageKeys.velmoraAccountToken);
  try {
    await deleteSecret(accountTokenSecretName);
  } catch {
    // Nothing more can be done here.
  }
}

// --- validation and requests -----------------------------------------------------

const userNamePattern = /^[A-Za-z0-9_-]{3,32}$/;

export function validateCredentials(username: string, password: string): string {
  if (!userNamePattern.test(username.trim())) return '用户名 3~32 位，只能用字母、数字、下划线或连字符';
  if (password.length < 8) return '密码至少 8 位';
  return '';
}

function failure(error: string): AccountResult {
  return { ok: false, data: null, error };
}

function asRecord(value: unknown): Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value) ? (value as Record<string, unknown>) : {};
}

function parseBody(text: string): Record<string, unknown> {
  if (text === '') return {};
  try {
    return asRecord(JSON.parse(text));
  } catch {
    return {};
  }
}

function statusMessage(status: number, body: Record<string, unknown>): string {
  const own = typeof body.error === 'string' ? body.error : '';
  if (own !== '') return own;
  if (status === 429) return '尝试太频繁，先等 15 分钟再来';
  if (status === 401) return '登录已失效，请重新登录';
  return `服务端返回 ${status}`;
}

interface Answer {
  result: AccountResult;
  /** 0 when no answer came. */
  status: number;
}

async function send(path: string, init: AccountRequestInit): Promise<Answer> {
  const base = accountApiBase();
  if (base.startsWith('http://127.0.0.1') && !isDesktopShell) {
    return { result: failure('本机接口地址被浏览器拦下了，请在桌面端里登录'), status: 0 };
  }
  let status: number;
  let text: string;
  try {
    const headers = new Headers({ 'Content-Type': 'application/json' });
    for (const [name, value] of Object.entries(init.headers ?? {})) headers.set(name, value);
    const response = await fetch(base + path, { method: init.method, headers, body: init.body });
    status = response.status;
    text = await response.text();
  } catch {
    return { result: failure(`连不上账号服务（${base}），检查网络后再试`), status: 0 };
  }
  const body = parseBody(text);
  if (status >= 200 && status <= 299) return { result: { ok: true, data: body, error: '' }, status };
  return { result: failure(statusMessage(status, body)), status };
}

export async function accountRequest(path: string, init: AccountRequestInit): Promise<AccountResult> {
  return (await send(path, init)).result;
}

async function signIn(path: '/auth/register' | '/auth/login', username: string, password: string): Promise<AccountResult> {
  const invalid = validateCredentials(username, password);
  if (invalid !== '') return failure(invalid);
  const result = await accountRequest(path, {
    method: 'POST',
    body: JSON.stringify({ username: username.trim(), password }),
  });
  const token = result.data?.token;
  if (result.ok && typeof token === 'string' && token !== '') await storeAccountToken(token);
  return result;
}

export function registerAccount(username: string, password: string): Promise<AccountResult> {
  return signIn('/auth/register', username, password);
}

export function loginAccount(username: string, password: string): Promise<AccountResult> {
  return signIn('/auth/login', username, password);
}

export async function fetchAccount(): Promise<AccountResult> {
  const token = await readAccountToken();
  if (token === '') return failure('还没登录');
  const { result, status } = await send('/me', { method: 'GET', headers: { Authorization: `Bearer ${token}` } });
  if (status === 401) await clearAccountToken();
  return result;
}

export async function logoutAccount(): Promise<AccountResult> {
  const token = await readAccountToken();
  if (token === '') return { ok: true, data: null, error: '' };
  const result = await accountRequest('/auth/logout', { method: 'POST', headers: { Authorization: `Bearer ${token}` } });
  await clearAccountToken();
  return result;
}

/** The account a successful answer of "/me" describes, or null. */
export function accountFromResult(result: AccountResult): Account | null {
  if (!result.ok || !result.data) return null;
  const account = asRecord(result.data.account);
  if (typeof account.username !== 'string') return null;
  return typeof account.plan === 'string' ? { username: account.username, plan: account.plan } : { username: account.username };
}

export interface AccountState {
  account: Account | null;
  setAccount: (account: Account | null) => void;
}

/**
 * The root component's account: fetched each time the about dialog opens; an
 * answer that arrives after the dialog closed is dropped.
 */
export function useAboutAccount(aboutOpen: boolean): AccountState {
  const [account, setAccount] = useState<Account | null>(null);
  useEffect(() => {
    if (!aboutOpen) return;
    let cancelled = false;
    void fetchAccount().then((result) => {
      if (!cancelled) setAccount(accountFromResult(result));
    });
    return () => {
      cancelled = true;
    };
  }, [aboutOpen]);
  return { account, setAccount };
}
