// The message for a failure of the page's fetch. Engines word "no answer at
// all" differently: "Failed to fetch" (Chromium), "NetworkError when
// attempting to fetch resource." (Gecko), "Load failed" (WebKit, WebKitGTK
// included, also for a request refused by the page's security policy) and
// "fetch failed" (Node, where the tests run).
import { maxReplyChars } from './eventStream';

export const fetchAbortedMessage = '请求超时或被取消';
export const fetchUnreachableMessage = '连不上端点。可能是：代理没启动、端口不对，或被浏览器安全策略（CSP）拦了';

/** The answer began (HTTP 200) and the connection ended before the stream's end marker. */
export const streamCutMessage = '回复没收完：端点在中途断开了连接（没收到流的结束标记），收到的半截不算数，再试一次';
export const replyTooLongMessage = `回复太长：超过 ${maxReplyChars / 10_000} 万字就停止接收了，多半是端点出了故障在重复输出`;

/** The endpoint runs but its answers carry no cross-origin headers, so the page may not read them. */
export function noCrossOriginMessage(pageOrigin: string): string {
  return `端点在运行，但它的回答没带跨域头（Access-Control-Allow-Origin 等，预检 OPTIONS 也要答），页面读不到。在端点或代理上允许来源 ${pageOrigin}（或 *）后再试`;
}

const unreachableTexts = ['failed to fetch', 'load failed', 'networkerror', 'fetch failed'];

function nameOf(failure: unknown): string {
  if (failure && typeof failure === 'object' && typeof (failure as { name?: unknown }).name === 'string') {
    return (failure as { name: string }).name;
  }
  return '';
}

function messageOf(failure: unknown): string {
  if (failure && typeof failure === 'object' && typeof (failure as { message?: unknown }).message === 'string') {
    return (failure as { message: string }).message;
  }
  try {
    return String(failure);
  } catch {
    return '未知错误';
  }
}

export function isAbortFailure(failure: unknown): boolean {
  return nameOf(failure) === 'AbortError';
}

/** A failure that means no answer came at all (no connection, a refused address, a blocked cross-origin read). */
export function isUnreachableFailure(failure: unknown): boolean {
  if (isAbortFailure(failure)) return false;
  const lower = messageOf(failure).toLowerCase();
  return unreachableTexts.some((text) => lower.includes(text));
}

export function describeFetchError(failure: unknown): string {
  if (isAbortFailure(failure)) return fetchAbortedMessage;
  const message = messageOf(failure);
  const lower = message.toLowerCase();
  if (unreachableTexts.some((text) => lower.includes(text))) return fetchUnreachableMessage;
  return message;
}
