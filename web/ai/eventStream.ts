// Reading a chat completion streamed as server-sent events: the body is
// decoded piece by piece, every complete line is looked at once as it arrives
// (to hand its text to the caller) and the whole text is kept, so the final
// reply is parsed from what arrived rather than from what the caller did with
// the pieces.
import { asRecord } from './aiConfigStore';

export type TokenHandler = (piece: string) => void;

/** The JSON object of a "data:" line, or null for every other line. */
function dataObject(line: string): Record<string, unknown> | null {
  const text = (line.endsWith('\r') ? line.slice(0, -1) : line).trim();
  if (!text.startsWith('data:')) return null;
  const payload = text.slice(5).trim();
  if (payload === '' || payload === '[DONE]') return null;
  let value: unknown;
  try {
    value = JSON.parse(payload);
  } catch {
    return null;
  }
  return typeof value === 'object' && value !== null && !Array.isArray(value) ? (value as Record<string, unknown>) : null;
}

function firstChoice(object: Record<string, unknown>): Record<string, unknown> {
  const choices = object.choices;
  return Array.isArray(choices) ? asRecord(choices[0]) : {};
}

function deltaContent(object: Record<string, unknown>): unknown {
  return asRecord(firstChoice(object).delta).content;
}

function messageContent(object: Record<string, unknown>): unknown {
  return asRecord(firstChoice(object).message).content;
}

function errorMessage(object: Record<string, unknown>): string | null {
  const message = asRecord(object.error).message;
  return typeof message === 'string' ? message : null;
}

/** Hands the text of one line's delta to `onToken`; everything else of the line is left to the final parse. */
export function handleSseLine(line: string, onToken?: TokenHandler): void {
  if (!onToken) return;
  const object = dataObject(line);
  if (!object) return;
  const piece = deltaContent(object);
  if (typeof piece === 'string' && piece !== '') onToken(piece);
}

interface BodySource {
  body: ReadableStream<Uint8Array> | null;
  text(): Promise<string>;
}

/** Reads the whole body, handing each complete line to `handleSseLine` as it arrives. */
export async function readEventStream(response: BodySource, onToken?: TokenHandler): Promise<string> {
  const body = response.body;
  if (!body || typeof body.getReader !== 'function') return response.text();
  const reader = body.getReader();
  const decoder = new TextDecoder('utf-8');
  let whole = '';
  let pendingLine = '';
  try {
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      const text = decoder.decode(value, { stream: true });
      if (text === '') continue;
      whole += text;
      let start = 0;
      let feed = text.indexOf('\n');
      if (feed < 0) {
        pendingLine += text;
        continue;
      }
      handleSseLine(pendingLine + text.slice(0, feed), onToken);
      start = feed + 1;
      while ((feed = text.indexOf('\n', start)) >= 0) {
        handleSseLine(text.slice(start, feed), onToken);
        start = feed + 1;
      }
      pendingLine = text.slice(start);
    }
  } finally {
    reader.releaseLock();
  }
  const rest = decoder.decode();
  whole += rest;
  const last = pendingLine + rest;
  if (last !== '') handleSseLine(last, onToken);
  return whole;
}

export interface ParsedChat {
  content: string;
  model: string | null;
  error: string | null;
}

/** The reply, the model the endpoint named and its error, from the whole body text. */
export function parseChatResponse(whole: string): ParsedChat {
  let content = '';
  let model: string | null = null;
  for (const line of whole.split('\n')) {
    const object = dataObject(line);
    if (!object) continue;
    const error = errorMessage(object);
    if (error !== null) return { content: '', model, error };
    if (typeof object.model === 'string') model = object.model;
    const delta = deltaContent(object);
    const piece = delta === undefined ? messageContent(object) : delta;
    if (typeof piece === 'string') content += piece;
  }
  if (content.trim() !== '') return { content, model, error: null };
  // An endpoint that ignored "stream" answers one plain JSON object.
  if (whole.trimStart().startsWith('{')) {
    let object: Record<string, unknown> | null = null;
    try {
      object = asRecord(JSON.parse(whole));
    } catch {
      object = null;
    }
    if (object) {
      const error = errorMessage(object);
      if (error !== null) return { content: '', model, error };
      const text = messageContent(object);
      if (typeof text === 'string' && text.trim() !== '') {
        return { content: text, model: typeof object.model === 'string' ? object.model : model, error: null };
      }
    }
  }
  return { content, model, error: null };
}
