// The one request of the share-link service: POST {title, html} to
// base + "/api/links" with the key in X-Admin-Key; the answer {ok, id, url}.
// Every outcome is a result, never an exception, and no text that comes out
// of here holds the key.
import { utf8ByteLength } from '../utf8';
import { trimServiceUrl, trimText, type LinkServiceConfig } from './linkConfig';
import { sanitizeSharePage } from './sharePage';

export type LinkFailureKind = 'no-url' | 'no-key' | 'empty' | 'too-large' | 'parse' | 'http' | 'network';

export interface LinkFailure {
  ok: false;
  kind: LinkFailureKind;
  message: string;
}

export interface ShareLink {
  id: string;
  url: string;
}

export type ShareLinkResult = { ok: true; data: ShareLink } | LinkFailure;

export interface ShareLinkPayload {
  title: string;
  html: string;
}

export interface ShareLinkOptions {
  timeoutMs?: number;
  signal?: AbortSignal;
}

export const shareLinkMaxBytes = 2_097_152;
export const shareLinkTimeoutMs = 30_000;

export function linkFailure(kind: LinkFailureKind, message: string): LinkFailure {
  return { ok: false, kind, message };
}

export function tooLargeMessage(bytes: number): string {
  return `正文 ${(bytes / 1_048_576).toFixed(1)}MB，超过服务端 2MB 上限。图片走外链、或删几张大图再试`;
}

function isBlank(text: string): boolean {
  return trimText(text) === '';
}

function messageOf(thrown: unknown): string {
  if (thrown instanceof Error) return thrown.message;
  if (typeof thrown === 'object' && thrown !== null && typeof (thrown as { message?: unknown }).message === 'string') {
    return (thrown as { message: string }).message;
  }
  try {
    return String(thrown);
  } catch {
    return '未知错误';
  }
}

// A header value the engine refuses comes back quoted in its error text,
// and a service may echo what it was sent: the key is cut out of both.
function withoutKey(text: string, key: string): string {
  return key === '' ? text : text.split(key).join('***');
}

async function send(url: string, key: string, body: string, signal: AbortSignal): Promise<ShareLinkResult> {
  // A redirect would carry the key to wherever it points: it is refused.
  const response = await fetch(url, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', 'X-Admin-Key': key },
    body,
    signal,
    redirect: 'error',
    credentials: 'omit',
  });
  const status = response.status;
  let answer: unknown;
  try {
    answer = JSON.parse(await response.text());
  } catch (thrown) {
    // An abort while the body streams in is no answer, not a strange one.
    if (signal.aborted) throw thrown;
    return linkFailure('parse', `服务端回了看不懂的内容（HTTP ${status}）`);
  }
  if (status === 401 || status === 403) return linkFailure('no-key', `管理密钥不被接受（HTTP ${status}）。检查是否复制完整`);
  const record = typeof answer === 'object' && answer !== null ? (answer as Record<string, unknown>) : {};
  if (status < 200 || status > 299 || record.ok !== true) {
    const detail = typeof record.error === 'string' && record.error !== '' ? '：' + record.error : '';
    return linkFailure('http', `服务端返回 HTTP ${status}${detail}`);
  }
  const id = typeof record.id === 'string' ? record.id : '';
  const link = typeof record.url === 'string' ? record.url : '';
  if (id === '' || link === '') return linkFailure('parse', '服务端回了不完整的结果（缺 id 或 url）');
  return { ok: true, data: { id, url: link } };
}

export async function createShareLink(
  config: LinkServiceConfig,
  payload: ShareLinkPayload,
  options: ShareLinkOptions = {},
): Promise<ShareLinkResult> {
  const key = trimText(typeof config.adminKey === 'string' ? config.adminKey : '');
  try {
    const base = trimServiceUrl(typeof config.serviceUrl === 'string' ? config.serviceUrl : '');
    if (base === '') return linkFailure('no-url', '还没填服务地址');
    if (key === '') return linkFailure('no-key', '还没填管理密钥');
    if (isBlank(payload.html)) return linkFailure('empty', '正文是空的，没什么可链接的');
    // The page becomes public: it goes out cleaned of script, styles kept.
    const html = sanitizeSharePage(payload.html);
    if (isBlank(html)) return linkFailure('empty', '正文是空的，没什么可链接的');
    const size = utf8ByteLength(html);
    if (size > shareLinkMaxBytes) return linkFailure('too-large', tooLargeMessage(size));
    const body = JSON.stringify({ title: payload.title, html });

    const controller = new AbortController();
    const abort = () => controller.abort();
    const timer = setTimeout(abort, options.timeoutMs ?? shareLinkTimeoutMs);
    const { signal } = options;
    if (signal?.aborted) abort();
    else signal?.addEventListener('abort', abort, { once: true });
    try {
      const result = await send(base + '/api/links', key, body, controller.signal);
      return result.ok ? result : { ...result, message: withoutKey(result.message, key) };
    } catch (thrown) {
      if (controller.signal.aborted) return linkFailure('network', '请求超时或被取消');
      const text = messageOf(thrown);
      if (/failed to fetch|load failed|networkerror/i.test(text)) {
        return linkFailure('network', '连不上链接服务。检查网络，或服务地址是否填对');
      }
      return linkFailure('network', withoutKey(text, key));
    } finally {
      clearTimeout(timer);
      signal?.removeEventListener('abort', abort);
    }
  } catch (thrown) {
    return linkFailure('network', withoutKey(messageOf(thrown), key));
  }
}
