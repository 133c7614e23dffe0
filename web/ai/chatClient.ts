// The client of an OpenAI-compatible chat endpoint: a probe that lists the
// endpoint's models, and one streamed chat completion. Every outcome is an
// LlmResult; nothing is thrown. The key goes out only in the Authorization
// header and is never part of a message.
import { asRecord } from './aiConfigStore';
import { trimBaseUrl, type LlmConfig } from './aiSettings';
import { readEventStream, ReplyTooLong, type ParsedChat, type TokenHandler } from './eventStream';
import {
  describeFetchError,
  fetchAbortedMessage,
  isAbortFailure,
  isUnreachableFailure,
  noCrossOriginMessage,
  replyTooLongMessage,
  streamCutMessage,
} from './fetchErrors';
import { llmFailure, type ChatMessage, type ChatReply, type LlmResult, type ProbeData } from './llmResult';

export const chatTimeoutMs = 120_000;
export const probeTimeoutMs = 8_000;
/** How much of an error answer's body a message quotes. */
export const errorBodyQuote = 300;

export interface ChatOptions {
  timeoutMs?: number;
  signal?: AbortSignal;
  onToken?: TokenHandler;
}

export function llmHeaders(config: LlmConfig): Record<string, string> {
  const headers: Record<string, string> = { 'Content-Type': 'application/json' };
  const key = config.apiKey.trim();
  if (key !== '') headers.Authorization = `Bearer ${key}`;
  return headers;
}

// A base address that is not an absolute http(s) address would be resolved
// against the page's own origin (or reach one of the host's protocols) with
// the key in its header; it is refused before anything is sent.
function badAddress(base: string): string | null {
  let scheme = '';
  try {
    scheme = new URL(base).protocol;
  } catch {
    scheme = '';
  }
  return scheme === 'http:' || scheme === 'https:' ? null : `Base URL 要是 http:// 或 https:// 开头的完整地址（现在是「${base}」）`;
}

// A header value may hold only visible Latin text: a key with a line break
// or a wide character cannot be sent, and the engine's complaint about it
// would quote the key.
const sendableKey = /^[\x20-\x7e]*$/;
const unsendableKeyMessage = 'API Key 里混进了请求头放不下的字符（换行、全角或中文字符），重新复制一次';

// Whatever a message quotes (an endpoint echoing the request, an engine's
// complaint), a key in it is hidden where it stands as a key: a bearer token,
// an Authorization header's value, a key-like query parameter, and the key
// itself where it stands as a word of its own. A short key is not hunted
// through the text: its characters are common, and replacing them would
// garble the message. A key ends at white space or a quote of any kind (the
// backtick written \x60, so no plain-text reader takes it for a template literal).
const bearerToken = /(\bBearer\s+)[^\s"'\x60,;)]+/gi;
const authorizationValue = /(\bAuthorization["']?\s*[:=]\s*["']?)(?!Bearer\b)[^\s"'\x60,;)]+/gi;
const keyParameter = /([?&](?:api[-_]?key|key|access[-_]?token|token|auth)=)[^&\s"'\x60#)]+/gi;
const wordKeyLength = 8;

function escapeRegExp(text: string): string {
  return text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
}

export function hideKey(text: string, key: string): string {
  let out = text.replace(bearerToken, '$1***').replace(authorizationValue, '$1***').replace(keyParameter, '$1***');
  if (key.length >= wordKeyLength && out.includes(key)) {
    out = out.replace(new RegExp(`(?<![A-Za-z0-9_-])${escapeRegExp(key)}(?![A-Za-z0-9_-])`, 'g'), '***');
  }
  return out;
}

function withoutKey<T>(result: LlmResult<T>, key: string): LlmResult<T> {
  if (result.ok) return result;
  const message = hideKey(result.message, key);
  return message === result.message ? result : llmFailure(result.kind, message);
}

function refusal(base: string, key: string) {
  if (!sendableKey.test(key)) return llmFailure('no-key', unsendableKeyMessage);
  const address = badAddress(base);
  return address === null ? null : llmFailure('network', address);
}

function elapsedSince(start: number): number {
  return Math.round(performance.now() - start);
}

function pageOrigin(): string {
  try {
    return globalThis.location?.origin ?? '';
  } catch {
    return '';
  }
}

/**
 * The message for a request that got no answer. The engine reports a missing
 * connection and an answer it may not show the page (no cross-origin headers)
 * in the same words; a request the page may make without asking (no-cors,
 * no key, its answer unreadable) tells them apart: it gets through to an
 * endpoint that runs.
 */
async function explainFetchFailure(base: string, failure: unknown, signal: AbortSignal): Promise<string> {
  const origin = pageOrigin();
  if (!isUnreachableFailure(failure) || origin === '' || origin === 'null' || new URL(base).origin === origin) {
    return describeFetchError(failure);
  }
  try {
    await fetch(`${base}/models`, { method: 'GET', mode: 'no-cors', credentials: 'omit', cache: 'no-store', signal });
  } catch {
    return describeFetchError(failure);
  }
  return noCrossOriginMessage(origin);
}

export async function probeLlm(config: LlmConfig, timeoutMs: number = probeTimeoutMs): Promise<LlmResult<ProbeData>> {
  return withoutKey(await probe(config, timeoutMs), config.apiKey.trim());
}

async function probe(config: LlmConfig, timeoutMs: number): Promise<LlmResult<ProbeData>> {
  const base = trimBaseUrl(config.baseUrl);
  if (base === '') return llmFailure('no-model', '还没填 Base URL');
  if (config.apiKey.trim() === '') return llmFailure('no-key', '还没填 API Key');
  const refused = refusal(base, config.apiKey.trim());
  if (refused) return refused;
  const controller = new AbortController();
  const timer = setTimeout(() => controller.abort(), timeoutMs);
  const start = performance.now();
  try {
    const response = await fetch(`${base}/models`, { method: 'GET', headers: llmHeaders(config), cache: 'no-store', signal: controller.signal });
    if (response.status === 401 || response.status === 403) {
      void response.body?.cancel().catch(() => {});
      return llmFailure('auth', `Key 不被接受（HTTP ${response.status}）。检查是否复制完整、是否已轮换`);
    }
    if (response.status < 200 || response.status > 299) {
      void response.body?.cancel().catch(() => {});
      return llmFailure('http', `端点返回 HTTP ${response.status}`);
    }
    const body: unknown = await response.json();
    const data = asRecord(body).data;
    const models: { id: string }[] = [];
    if (Array.isArray(data)) {
      for (const entry of data) {
        const id = asRecord(entry).id;
        if (typeof id === 'string') models.push({ id });
      }
    }
    return { ok: true, data: { models } };
  } catch (failure) {
    const text = controller.signal.aborted ? describeFetchError(failure) : await explainFetchFailure(base, failure, controller.signal);
    return llmFailure('network', `${text}（探测耗时 ${elapsedSince(start)}ms）`);
  } finally {
    clearTimeout(timer);
  }
}

// The first characters of an error answer's body. Reading stops once there
// are enough of them, so a huge error page is not read to its end.
async function bodyQuote(response: Response): Promise<string> {
  let text = '';
  try {
    const reader = response.body?.getReader();
    if (!reader) {
      text = await response.text();
    } else {
      const decoder = new TextDecoder('utf-8');
      for (;;) {
        const { done, value } = await reader.read();
        if (done) {
          text += decoder.decode();
          break;
        }
        text += decoder.decode(value, { stream: true });
        if (text.length > errorBodyQuote * 2) {
          void reader.cancel().catch(() => {});
          break;
        }
      }
    }
  } catch {
    text = '';
  }
  const characters = Array.from(text);
  return characters.length > errorBodyQuote ? characters.slice(0, errorBodyQuote).join('') : text;
}

export async function streamChat(config: LlmConfig, messages: ChatMessage[], options: ChatOptions = {}): Promise<LlmResult<ChatReply>> {
  return withoutKey(await chat(config, messages, options), config.apiKey.trim());
}

async function chat(config: LlmConfig, messages: ChatMessage[], options: ChatOptions): Promise<LlmResult<ChatReply>> {
  const base = trimBaseUrl(config.baseUrl);
  const model = config.model.trim();
  if (base === '') return llmFailure('no-model', '还没填 Base URL');
  if (config.apiKey.trim() === '') return llmFailure('no-key', '还没填 API Key');
  if (model === '') return llmFailure('no-model', '还没填模型名');
  if (messages.length === 0) return llmFailure('parse', '消息列表是空的');
  const refused = refusal(base, config.apiKey.trim());
  if (refused) return refused;

  const limit = options.timeoutMs ?? chatTimeoutMs;
  const controller = new AbortController();
  const timer = setTimeout(() => controller.abort(), limit);
  const callerSignal = options.signal;
  const onCallerAbort = () => controller.abort();
  if (callerSignal?.aborted) controller.abort();
  else callerSignal?.addEventListener('abort', onCallerAbort, { once: true });
  // No piece is handed out once the call has completed.
  let open = true;
  const onToken = options.onToken;
  const handOut = onToken ? (piece: string) => open && onToken(piece) : undefined;
  const start = performance.now();
  const cancelled = () => llmFailure('timeout', `${fetchAbortedMessage}（上限 ${limit}ms）`);
  try {
    let response: Response;
    try {
      response = await fetch(`${base}/chat/completions`, {
        method: 'POST',
        // Never kept: and the engine's cache, holding a streamed body as it
        // grows, makes a stream of many small pieces take the square of their
        // number to arrive (30,000 of them: minutes instead of seconds).
        cache: 'no-store',
        headers: { ...llmHeaders(config), Accept: 'text/event-stream' },
        body: JSON.stringify({
          model,
          messages,
          temperature: config.temperature,
          max_tokens: Math.floor(config.maxTokens + 0.5),
          stream: true,
        }),
        signal: controller.signal,
      });
    } catch (failure) {
      if (isAbortFailure(failure) || controller.signal.aborted) return cancelled();
      return llmFailure('network', await explainFetchFailure(base, failure, controller.signal));
    }
    if (response.status === 401 || response.status === 403) {
      void response.body?.cancel().catch(() => {});
      return llmFailure('auth', `Key 不被接受（HTTP ${response.status}）`);
    }
    if (response.status < 200 || response.status > 299) {
      const quote = await bodyQuote(response);
      return llmFailure('http', `端点返回 HTTP ${response.status}${quote === '' ? '' : `：${quote}`}`);
    }
    let parsed: ParsedChat;
    try {
      parsed = await readEventStream(response, handOut);
    } catch (failure) {
      // After a cancellation the failure may come from the body's reader
      // rather than from fetch; either way it is the cancellation.
      if (isAbortFailure(failure) || controller.signal.aborted) return cancelled();
      if (failure instanceof ReplyTooLong) {
        controller.abort();
        return llmFailure('http', replyTooLongMessage);
      }
      // The answer had begun: whatever broke the body, the endpoint was reached.
      return llmFailure('network', streamCutMessage);
    }
    if (parsed.error !== null) return llmFailure('http', `端点在流里回了错误：${parsed.error}`);
    if (!parsed.complete) return llmFailure('network', streamCutMessage);
    if (parsed.content.trim() === '') return llmFailure('empty', '端点回了空内容。可能是模型名写错，或该端点不支持这个模型');
    return { ok: true, data: { content: parsed.content, model: parsed.model ?? model, elapsed_ms: elapsedSince(start) } };
  } catch (failure) {
    if (isAbortFailure(failure) || controller.signal.aborted) return cancelled();
    return llmFailure('network', describeFetchError(failure));
  } finally {
    open = false;
    clearTimeout(timer);
    callerSignal?.removeEventListener('abort', onCallerAbort);
  }
}
