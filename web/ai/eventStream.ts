// Reading a chat completion streamed as server-sent events. The body is
// decoded piece by piece and every complete line is read once, as it arrives:
// its text goes to the caller and into the reply that the client itself
// builds, so the final reply does not depend on what the caller did with the
// pieces. Each line costs its own length, however many there are and however
// long one is, and the stream as a whole is capped: a reply past the cap is
// refused rather than held.
//
// A stream is complete only when it says so: "data: [DONE]", or a choice with
// a finish reason. A connection that closes without either (the engine's
// reader then ends as if nothing happened) broke off, and what arrived is
// half a reply.
import { asRecord } from './aiConfigStore';

export type TokenHandler = (piece: string) => void;

/** Characters of reply text a chat may hand back. */
export const maxReplyChars = 1_000_000;
/** Characters of the raw stream (the reply with its event wrapping) read before giving up. */
export const maxStreamChars = 16_000_000;

/** Thrown while reading when the stream grows past its cap. */
export class ReplyTooLong extends Error {
  constructor() {
    super('reply too long');
    this.name = 'ReplyTooLong';
  }
}

export interface ParsedChat {
  content: string;
  model: string | null;
  error: string | null;
  /** The stream ended with its end marker or a finish reason, or was one whole JSON answer. */
  complete: boolean;
}

type Payload = Record<string, unknown> | 'done' | null;

/** The JSON object of a "data:" line, 'done' for "[DONE]", null for every other line. */
function linePayload(line: string): Payload {
  const text = (line.endsWith('\r') ? line.slice(0, -1) : line).trim();
  if (!text.startsWith('data:')) return null;
  const payload = text.slice(5).trim();
  if (payload === '[DONE]') return 'done';
  if (payload === '') return null;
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

function finished(object: Record<string, unknown>): boolean {
  const reason = firstChoice(object).finish_reason;
  return typeof reason === 'string' && reason !== '';
}

/** Hands the text of one line's delta to `onToken`; everything else of the line is left to the reply. */
export function handleSseLine(line: string, onToken?: TokenHandler): void {
  if (!onToken) return;
  const object = linePayload(line);
  if (object === null || object === 'done') return;
  const piece = deltaContent(object);
  if (typeof piece === 'string' && piece !== '') onToken(piece);
}

/**
 * The reply as the lines of one answer build it, one line at a time. An error
 * object ends it: the text before it is dropped and later lines are not read.
 */
export class ChatReplyBuilder {
  private content = '';
  private model: string | null = null;
  private error: string | null = null;
  private ended = false;
  // The body as read, kept only while it may still be one plain JSON answer
  // (an endpoint that ignored "stream"): nothing but white space and "{…".
  private plain: string | null = '';
  private plainStarted = false;

  constructor(private readonly onToken?: TokenHandler) {}

  /** The error object ended the answer: nothing later counts. */
  get stopped(): boolean {
    return this.error !== null;
  }

  /** The raw text as it arrives, for the plain-answer case. */
  raw(text: string): void {
    if (this.plain === null) return;
    this.plain += text;
    if (this.plainStarted) return;
    // Everything before this text was white space.
    const start = text.trimStart();
    if (start === '') return;
    this.plainStarted = true;
    if (!start.startsWith('{')) this.plain = null;
  }

  line(line: string): void {
    if (this.error !== null) return;
    const object = linePayload(line);
    if (object === null) return;
    if (object === 'done') {
      this.ended = true;
      return;
    }
    const error = errorMessage(object);
    if (error !== null) {
      this.error = error;
      this.content = '';
      return;
    }
    if (typeof object.model === 'string') this.model = object.model;
    if (finished(object)) this.ended = true;
    const delta = deltaContent(object);
    const piece = delta === undefined ? messageContent(object) : delta;
    if (typeof piece !== 'string' || piece === '') return;
    if (this.content.length + piece.length > maxReplyChars) throw new ReplyTooLong();
    this.content += piece;
    if (delta === piece) this.onToken?.(piece);
  }

  result(): ParsedChat {
    const { content, model, error } = this;
    if (error !== null) return { content: '', model, error, complete: true };
    if (content.trim() !== '' || this.plain === null || this.plain.trim() === '') {
      return { content, model, error: null, complete: this.ended };
    }
    let object: Record<string, unknown> | null = null;
    try {
      const value: unknown = JSON.parse(this.plain);
      object = typeof value === 'object' && value !== null && !Array.isArray(value) ? (value as Record<string, unknown>) : null;
    } catch {
      object = null;
    }
    // Half a JSON answer does not parse: it is not complete.
    if (!object) return { content, model, error: null, complete: this.ended };
    const plainError = errorMessage(object);
    if (plainError !== null) return { content: '', model, error: plainError, complete: true };
    const text = messageContent(object);
    if (typeof text === 'string' && text.trim() !== '') {
      return { content: text, model: typeof object.model === 'string' ? object.model : model, error: null, complete: true };
    }
    return { content, model, error: null, complete: true };
  }
}

/** The reply, the model the endpoint named, its error and whether it ended, from a whole body text. */
export function parseChatResponse(whole: string): ParsedChat {
  const reply = new ChatReplyBuilder();
  reply.raw(whole);
  for (const line of whole.split('\n')) {
    reply.line(line);
    if (reply.stopped) break;
  }
  return reply.result();
}

interface BodySource {
  body: ReadableStream<Uint8Array> | null;
  text(): Promise<string>;
}

/**
 * Reads the body and builds the reply, handing each delta's text to
 * `onToken` as soon as its line is complete. Throws `ReplyTooLong` past the
 * caps, and whatever the reader throws (a connection reset, a cancel).
 */
export async function readEventStream(response: BodySource, onToken?: TokenHandler): Promise<ParsedChat> {
  const body = response.body;
  if (!body || typeof body.getReader !== 'function') {
    const text = await response.text();
    if (text.length > maxStreamChars) throw new ReplyTooLong();
    return parseChatResponse(text);
  }
  const reply = new ChatReplyBuilder(onToken);
  const reader = body.getReader();
  const decoder = new TextDecoder('utf-8');
  let received = 0;
  // The start of a line not yet ended, in pieces: joined once, when its line feed comes.
  let pending: string[] = [];
  const take = (text: string) => {
    if (text === '') return;
    received += text.length;
    if (received > maxStreamChars) throw new ReplyTooLong();
    reply.raw(text);
    let start = 0;
    let feed = text.indexOf('\n');
    if (feed < 0) {
      pending.push(text);
      return;
    }
    pending.push(text.slice(0, feed));
    reply.line(pending.join(''));
    pending = [];
    start = feed + 1;
    while (!reply.stopped && (feed = text.indexOf('\n', start)) >= 0) {
      reply.line(text.slice(start, feed));
      start = feed + 1;
    }
    if (start < text.length) pending.push(text.slice(start));
  };
  let done = false;
  try {
    while (!reply.stopped) {
      const next = await reader.read();
      if (next.done) {
        done = true;
        break;
      }
      take(decoder.decode(next.value, { stream: true }));
    }
  } catch (failure) {
    void reader.cancel().catch(() => {});
    throw failure;
  }
  if (!done) {
    // An error object ended the answer: the rest is not wanted.
    void reader.cancel().catch(() => {});
    return reply.result();
  }
  reader.releaseLock();
  take(decoder.decode());
  if (pending.length > 0 && !reply.stopped) reply.line(pending.join(''));
  return reply.result();
}
