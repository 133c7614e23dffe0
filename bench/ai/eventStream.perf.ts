// Reading a streamed chat reply: readEventStream (streaming decode, line
// split, one JSON parse per data line, the pieces handed out, the reply
// built) on a 32k-token reply delivered one byte per chunk, against the bare
// minimum any reader of that stream does: the same stream read chunk by chunk
// with a streaming TextDecoder and split into lines. The two take turns; each
// pair gives one ratio. Goal: the upper quartile of the ratios at most 2 x.
// Printed, not asserted.
//
//   npx vitest run --config bench/vitest.config.ts bench/ai

import { expect, test } from 'vitest';
import { readEventStream } from '../../web/ai/eventStream';

const tokens = 32 * 1024;
const pieces = ['你', '好', '，', '这是', '一段', '很长', '的', '回答', '。', ' the', ' model', ' writes', ' Markdown', '\n', '😀', ' 42'];

function replyBytes(): Uint8Array {
  const lines: string[] = [`data: ${JSON.stringify({ id: 'c1', model: 'bench-model', choices: [{ index: 0, delta: { role: 'assistant' } }] })}\n\n`];
  for (let i = 0; i < tokens; i++) {
    const content = pieces[i % pieces.length];
    lines.push(`data: ${JSON.stringify({ id: 'c1', object: 'chat.completion.chunk', model: 'bench-model', choices: [{ index: 0, delta: { content } }] })}\n\n`);
  }
  lines.push('data: [DONE]\n\n');
  return new TextEncoder().encode(lines.join(''));
}

/** The bytes one per chunk, each a view of the one buffer, handed out as the reader pulls. */
function byteStream(bytes: Uint8Array): ReadableStream<Uint8Array> {
  let at = 0;
  return new ReadableStream<Uint8Array>(
    {
      pull(controller) {
        if (at >= bytes.length) controller.close();
        else controller.enqueue(bytes.subarray(at, ++at));
      },
    },
    { highWaterMark: 0 },
  );
}

async function reference(bytes: Uint8Array): Promise<number> {
  const reader = byteStream(bytes).getReader();
  const decoder = new TextDecoder('utf-8');
  let pending = '';
  let lines = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    const text = decoder.decode(value, { stream: true });
    let start = 0;
    let feed: number;
    while ((feed = text.indexOf('\n', start)) >= 0) {
      pending += text.slice(start, feed);
      lines++;
      pending = '';
      start = feed + 1;
    }
    pending += text.slice(start);
  }
  pending += decoder.decode();
  return lines + (pending === '' ? 0 : 1);
}

async function subject(bytes: Uint8Array): Promise<number> {
  let count = 0;
  const reply = await readEventStream({ body: byteStream(bytes), text: async () => '' }, () => count++);
  return reply.complete && reply.content.length > 0 ? count : -1;
}

async function timed(run: () => Promise<number>): Promise<[number, number]> {
  const start = performance.now();
  const value = await run();
  return [performance.now() - start, value];
}

function quantile(sorted: number[], q: number): number {
  const at = (sorted.length - 1) * q;
  const lo = Math.floor(at);
  return sorted[lo] + (sorted[Math.ceil(at)] - sorted[lo]) * (at - lo);
}

test('readEventStream against TextDecoder + line split, 32k tokens in 1-byte chunks', async () => {
  const bytes = replyBytes();
  // The subject must do its whole job for the timing to mean anything.
  expect(await subject(bytes)).toBe(tokens);
  await reference(bytes);
  const pairs = 7;
  const ratios: number[] = [];
  const refTimes: number[] = [];
  const subTimes: number[] = [];
  for (let i = 0; i < pairs; i++) {
    // Alternate which one goes first, against load that drifts during the run.
    const first = i % 2 === 0;
    const a = first ? await timed(() => reference(bytes)) : await timed(() => subject(bytes));
    const b = first ? await timed(() => subject(bytes)) : await timed(() => reference(bytes));
    const [ref, sub] = first ? [a[0], b[0]] : [b[0], a[0]];
    refTimes.push(ref);
    subTimes.push(sub);
    ratios.push(sub / ref);
  }
  const sorted = ratios.slice().sort((x, y) => x - y);
  const median = quantile(sorted, 0.5);
  const ms = (v: number[]) => `${quantile(v.slice().sort((x, y) => x - y), 0.5).toFixed(0)} ms`;
  console.log(
    [
      '',
      `chat stream bench: ${bytes.length} bytes, ${tokens} tokens, one byte per chunk; ${pairs} alternating pairs; Node ${process.version}`,
      `  TextDecoder + line split (reference)  median ${ms(refTimes)}`,
      `  readEventStream                       median ${ms(subTimes)}`,
      `  ratio per pair: median ${median.toFixed(3)} x, p75 ${quantile(sorted, 0.75).toFixed(2)}; ${sorted[0].toFixed(2)}–${sorted[sorted.length - 1].toFixed(2)}`,
      `  goal <= 2 x (p75): ${quantile(sorted, 0.75) <= 2 ? 'met' : 'MISSED'}`,
    ].join('\n'),
  );
});
