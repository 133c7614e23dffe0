// Reading a page by its address for the importer. In the desktop program the
// host reads it (no cross-origin rules apply there; the host's refusal or
// failure is the reason shown). In a plain browser it is one ordinary
// cross-origin GET from the page itself, so a site that does not allow
// cross-origin reads fails and the user is told to paste the HTML instead.
// Either way the result names the address the page came from, against which
// its relative addresses resolve.

/** The whole exchange, body included, must finish within this. */
export const articleFetchTimeoutMs = 15_000;

export const notHttpUrlMessage = '只认 http/https 开头的网址';
export const fetchFailedMessage =
  '这个站不让跨域读取（浏览器同源策略）。把正文复制到剪贴板，再用「粘贴 HTML」导入就行 —— 内容一样完整。';

export interface ArticleFetchResult {
  ok: boolean;
  /** The page text; empty when not ok. */
  html: string;
  /** The message for the user; empty when ok. */
  reason: string;
  /** The page's address after redirects (the given one when unknown); empty when not ok. */
  url: string;
}

export interface FetchedPage {
  status: number;
  /** The body text for a success status; empty otherwise (it is not read). */
  body: string;
  /** Where the body came from after redirects, when known. */
  url?: string;
}

/** A reader of pages other than the page's own fetch (the host's); it rejects with the reason for the writer. */
export type PageReader = (address: string) => Promise<{ status: number; url: string; text: string }>;

export const statusFailedMessage = (status: number) => `网页回应 ${status}，没有拿到正文`;
export const blankPageMessage = '网页是空的，没有拿到正文';

export function isHttpUrl(text: unknown): boolean {
  return typeof text === 'string' && /^https?:\/\//i.test(text.trim());
}

/**
 * One GET of the address, redirects followed, no cookie or credential sent. The
 * time limit covers reading the body as well as waiting for the headers: a server
 * that sends its headers and then stalls must not keep the caller waiting for ever.
 * Any failure (network, cross-origin refusal, the page's security policy, the
 * limit, an error while the body is read) gives null.
 */
export async function fetchWithTimeout(address: string, timeoutMs: number = articleFetchTimeoutMs): Promise<FetchedPage | null> {
  const controller = new AbortController();
  const timer = setTimeout(() => controller.abort(), timeoutMs);
  try {
    const response = await fetch(address, {
      method: 'GET',
      credentials: 'omit',
      redirect: 'follow',
      signal: controller.signal,
    });
    if (!response.ok) {
      response.body?.cancel().catch(() => undefined);
      return { status: response.status, body: '' };
    }
    return { status: response.status, body: await response.text(), url: response.url || address };
  } catch {
    return null;
  } finally {
    clearTimeout(timer);
  }
}

function failed(reason: string): ArticleFetchResult {
  return { ok: false, html: '', reason, url: '' };
}

function reasonOf(error: unknown): string {
  const text = error instanceof Error ? error.message : typeof error === 'string' ? error : '';
  return text.trim() === '' ? fetchFailedMessage : text;
}

export async function fetchArticleHtml(
  address: unknown,
  timeoutMs: number = articleFetchTimeoutMs,
  reader: PageReader | null = null,
): Promise<ArticleFetchResult> {
  const trimmed = typeof address === 'string' ? address.trim() : '';
  if (!isHttpUrl(trimmed)) return failed(notHttpUrlMessage);
  if (reader) {
    let page;
    try {
      page = await reader(trimmed);
    } catch (error) {
      return failed(reasonOf(error));
    }
    if (page.status < 200 || page.status > 299) return failed(statusFailedMessage(page.status));
    if (page.text.trim() === '') return failed(blankPageMessage);
    return { ok: true, html: page.text, reason: '', url: page.url || trimmed };
  }
  const page = await fetchWithTimeout(trimmed, timeoutMs);
  if (page && page.status >= 200 && page.status <= 299 && page.body.trim() !== '') {
    return { ok: true, html: page.body, reason: '', url: page.url ?? trimmed };
  }
  return failed(fetchFailedMessage);
}
