import { describe, expect, it } from 'vitest';
import { handleSseLine, maxReplyChars, maxStreamChars, parseChatResponse, readEventStream, ReplyTooLong } from './eventStream';

const encoder = new TextEncoder();

function data(object: unknown): string {
  return `data: ${JSON.stringify(object)}`;
}
function delta(content: unknown, model = 'm-stream'): string {
  return data({ model, choices: [{ index: 0, delta: { content } }] });
}

// Every body is delivered three ways: whole, one byte per chunk, and cut at
// fixed odd places; the outcome must not depend on where the cuts fall.
type Cutting = 'whole' | 'bytes' | 'odd';
function cut(bytes: Uint8Array, how: Cutting): Uint8Array[] {
  if (how === 'whole') return [bytes];
  const size = how === 'bytes' ? () => 1 : (() => {
    const sizes = [3, 7, 2, 11, 5];
    let i = 0;
    return () => sizes[i++ % sizes.length];
  })();
  const out: Uint8Array[] = [];
  for (let at = 0; at < bytes.length; ) {
    const n = size();
    out.push(bytes.slice(at, at + n));
    at += n;
  }
  return out;
}

function bodyOf(chunks: Uint8Array[]) {
  const stream = new ReadableStream<Uint8Array>({
    start(controller) {
      for (const c of chunks) controller.enqueue(c);
      controller.close();
    },
  });
  return { body: stream, text: async () => 'unused' };
}

async function run(bytes: Uint8Array, how: Cutting) {
  const pieces: string[] = [];
  const parsed = await readEventStream(bodyOf(cut(bytes, how)), (p) => pieces.push(p));
  return { pieces, parsed };
}

interface Case {
  name: string;
  body: string | Uint8Array;
  pieces: string[];
  content: string;
  model?: string | null;
  error?: string | null;
  /** Ended with [DONE], a finish reason, an error or as one whole JSON answer; true when not given. */
  complete?: boolean;
}

const word = ['Vel', 'mo', 'ra'];
const cases: Case[] = [
  {
    name: 'three pieces of one word, then [DONE]',
    body: word.map((w) => delta(w)).join('\n\n') + '\n\ndata: [DONE]\n\n',
    pieces: word,
    content: 'Velmora',
    model: 'm-stream',
  },
  {
    name: 'CRLF line ends',
    body: word.map((w) => delta(w)).join('\r\n\r\n') + '\r\n\r\ndata: [DONE]\r\n\r\n',
    pieces: word,
    content: 'Velmora',
    model: 'm-stream',
  },
  {
    name: 'no final line feed: the last line still counts',
    body: word.map((w) => delta(w)).join('\n') + '\ndata: [DONE]',
    pieces: word,
    content: 'Velmora',
    model: 'm-stream',
  },
  {
    name: 'multi-byte characters (CJK, emoji) cut inside their bytes',
    body: [delta('你好'), delta('，世界'), delta('😀🇨🇳'), 'data: [DONE]'].join('\n') + '\n',
    pieces: ['你好', '，世界', '😀🇨🇳'],
    content: '你好，世界😀🇨🇳',
    model: 'm-stream',
  },
  {
    name: 'comments, event lines, blank lines and a data line without a space',
    body: [': keep-alive', 'event: message', 'id: 7', '', 'retry: 100', `data:${JSON.stringify({ choices: [{ delta: { content: 'a' } }] })}`, '   ', delta('b'), 'data:[DONE]'].join('\n'),
    pieces: ['a', 'b'],
    content: 'ab',
    model: 'm-stream',
  },
  {
    name: 'role-only deltas and [DONE]: nothing to say',
    body: [data({ model: 'm1', choices: [{ delta: { role: 'assistant' } }] }), data({ choices: [{ delta: { content: '' } }] }), 'data: [DONE]'].join('\n\n'),
    pieces: [],
    content: '',
    model: 'm1',
  },
  {
    name: 'a null content and lines that are not JSON objects are passed over',
    body: [delta(null), 'data: {not json', 'data: [1,2]', 'data: "text"', 'data: 12', delta('x'), 'data: [DONE]'].join('\n'),
    pieces: ['x'],
    content: 'x',
    model: 'm-stream',
  },
  {
    name: 'an error object after some text: the text was handed out, the reply is the error, nothing later is read',
    body: [delta('部分'), delta('文字'), data({ error: { message: 'context length exceeded', code: 400 } }), delta('later')].join('\n'),
    pieces: ['部分', '文字'],
    content: '',
    error: 'context length exceeded',
    model: 'm-stream',
  },
  {
    name: 'the last model named wins; a finish reason ends the stream without [DONE]',
    body: [delta('a', 'first'), data({ model: 'second', choices: [{ delta: {}, finish_reason: 'stop' }] })].join('\n'),
    pieces: ['a'],
    content: 'a',
    model: 'second',
  },
  {
    name: 'a whole message inside a data line (no delta)',
    body: data({ model: 'm2', choices: [{ message: { role: 'assistant', content: '整段' }, finish_reason: 'stop' }] }),
    pieces: [],
    content: '整段',
    model: 'm2',
  },
  {
    name: 'an answer that was not streamed: one JSON object',
    body: JSON.stringify({ model: 'plain-model', choices: [{ message: { role: 'assistant', content: '不流式的回答' } }] }, null, 2),
    pieces: [],
    content: '不流式的回答',
    model: 'plain-model',
  },
  {
    name: 'a plain JSON error answer',
    body: '  ' + JSON.stringify({ error: { message: 'model not found' } }),
    pieces: [],
    content: '',
    error: 'model not found',
    model: null,
  },
  {
    name: 'invalid bytes become U+FFFD and do not stop the stream',
    body: Uint8Array.from([...encoder.encode('data: {"choices":[{"delta":{"content":"a'), 0xff, 0xfe, ...encoder.encode('b"}}]}\ndata: [DONE]\n')]),
    pieces: ['a\ufffd\ufffdb'],
    content: 'a\ufffd\ufffdb',
    model: null,
  },
  {
    name: 'a character cut at the very end of the body is flushed as U+FFFD',
    body: Uint8Array.from([...encoder.encode(delta('ok') + '\ndata: [DONE]\n'), 0xe4, 0xbd]),
    pieces: ['ok'],
    content: 'ok',
    model: 'm-stream',
  },
  {
    name: 'a stream that stops without [DONE] or a finish reason broke off: not complete',
    body: [delta('半'), delta('句')].join('\n\n') + '\n\n',
    pieces: ['半', '句'],
    content: '半句',
    model: 'm-stream',
    complete: false,
  },
  {
    name: 'a plain JSON answer cut short does not parse: not complete',
    body: '{"choices":[{"message":{"content":"不流式的回',
    pieces: [],
    content: '',
    complete: false,
  },
  {
    name: 'an empty body: not complete',
    body: '',
    pieces: [],
    content: '',
    complete: false,
  },
];

describe('readEventStream + parseChatResponse', () => {
  for (const how of ['whole', 'bytes', 'odd'] as const) {
    it.each(cases)(`${how}: $name`, async (c) => {
      const bytes = typeof c.body === 'string' ? encoder.encode(c.body) : c.body;
      const { pieces, parsed } = await run(bytes, how);
      expect(pieces).toEqual(c.pieces);
      expect(parsed.content).toBe(c.content);
      expect(parsed.error).toBe(c.error ?? null);
      expect(parsed.complete).toBe(c.complete ?? true);
      if (c.model !== undefined) expect(parsed.model).toBe(c.model);
      // The whole text parsed at once reads the same, whatever the cuts.
      expect(parseChatResponse(new TextDecoder().decode(bytes))).toEqual(parsed);
    });
  }

  it('a body that cannot be read piecewise is read as text, with no pieces', async () => {
    const pieces: string[] = [];
    const text = delta('only') + '\ndata: [DONE]\n';
    expect(await readEventStream({ body: null, text: async () => text }, (p) => pieces.push(p))).toEqual({
      content: 'only',
      model: 'm-stream',
      error: null,
      complete: true,
    });
    expect(pieces).toEqual([]);
  });

  it('a reply past its cap is refused as soon as it gets there: in one huge delta or in many', async () => {
    const huge = delta('x'.repeat(maxReplyChars + 1)) + '\ndata: [DONE]\n';
    await expect(readEventStream(bodyOf(cut(encoder.encode(huge), 'whole')))).rejects.toBeInstanceOf(ReplyTooLong);
    const many = Array.from({ length: 11 }, () => delta('y'.repeat(maxReplyChars / 10))).join('\n') + '\ndata: [DONE]\n';
    const pieces: string[] = [];
    await expect(readEventStream(bodyOf([encoder.encode(many)]), (p) => pieces.push(p))).rejects.toBeInstanceOf(ReplyTooLong);
    expect(pieces.length).toBe(10);
  });

  it('a stream that is mostly wrapping is capped too, and its reader is let go', async () => {
    let cancelled = false;
    const filler = encoder.encode(': ' + 'k'.repeat(1 << 20) + '\n');
    let sent = 0;
    const body = new ReadableStream<Uint8Array>({
      pull(controller) {
        sent += filler.length;
        controller.enqueue(filler);
      },
      cancel() {
        cancelled = true;
      },
    });
    await expect(readEventStream({ body, text: async () => '' })).rejects.toBeInstanceOf(ReplyTooLong);
    expect(cancelled).toBe(true);
    expect(sent).toBeLessThan(maxStreamChars + 4 * filler.length);
  });

  it('hands each piece out as soon as its line is complete, before the body ends', async () => {
    const seen: string[] = [];
    let feed!: ReadableStreamDefaultController<Uint8Array>;
    const body = new ReadableStream<Uint8Array>({ start: (c) => void (feed = c) });
    const reading = readEventStream({ body, text: async () => '' }, (p) => seen.push(p));
    feed.enqueue(encoder.encode(delta('first') + '\n' + delta('sec')));
    await new Promise((r) => setTimeout(r, 10));
    expect(seen).toEqual(['first']);
    feed.enqueue(encoder.encode('\n'));
    await new Promise((r) => setTimeout(r, 10));
    expect(seen).toEqual(['first', 'sec']);
    feed.close();
    await reading;
  });
});

describe('handleSseLine', () => {
  it.each([
    ['data: {"choices":[{"delta":{"content":"a"}}]}\r', ['a']],
    ['   data: {"choices":[{"delta":{"content":" b "}}]}   ', [' b ']],
    ['data: [DONE]', []],
    ['data:', []],
    ['event: data: {"choices":[{"delta":{"content":"a"}}]}', []],
    ['data: {"choices":[]}', []],
    ['data: {"choices":[{"delta":{"content":5}}]}', []],
    ['data: {"error":{"message":"x"}}', []],
  ])('%j', (line, expected) => {
    const got: string[] = [];
    handleSseLine(line, (p) => got.push(p));
    expect(got).toEqual(expected);
  });
});
