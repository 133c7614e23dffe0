// The message for a failure of the page's fetch. Engines word "no answer at
// all" differently: "Failed to fetch" (Chromium), "NetworkError when
// attempting to fetch resource." (Gecko), "Load failed" (WebKit, WebKitGTK
// included, also for a request refused by the page's security policy) and
// "fetch failed" (Node, where the tests run).

export const fetchAbortedMessage = '请求超时或被取消';
export const fetchUnreachableMessage = '连不上端点。可能是：代理没启动、端口不对，或被浏览器安全策略（CSP）拦了';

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

export function describeFetchError(failure: unknown): string {
  if (isAbortFailure(failure)) return fetchAbortedMessage;
  const message = messageOf(failure);
  const lower = message.toLowerCase();
  if (unreachableTexts.some((text) => lower.includes(text))) return fetchUnreachableMessage;
  return message;
}
