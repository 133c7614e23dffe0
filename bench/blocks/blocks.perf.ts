// Block model speed: parse + serialise of a whole document, as the shell and
// the block editor do on every change, against markdown-it's parse of the
// same text measured in the same run. Goals: at most 1.0 x markdown-it, and
// linear growth (10 x the input in at most 11 x the time). Goals print; they
// do not fail the run.
//
//   npx vitest run --config bench/vitest.config.ts bench/blocks

import MarkdownIt from 'markdown-it';
import { expect, test } from 'vitest';
import { parseBlocks, patchBlock, serializeBlocks } from '../../web/blocks/index';
import { random } from '../lib/random';

const WORDS = [
  '写作', '发布', '平台', '排版', '公众号', '图片', '段落', '标题', '读者', '内容', '效果', '样式',
  'Markdown', 'HTML', 'Velmora', 'editor', 'block', 'preview', 'the', 'and', 'of', 'text',
  '**重点**', '`code`', '[链接](https://example.cn/a)', '*强调*', '😀', '——', '，', '。',
];

function articleOfBytes(bytes: number, seed: number): string {
  const next = random(seed);
  const pick = <T,>(list: readonly T[]) => list[Math.floor(next() * list.length)];
  const sentence = (min: number, max: number) => {
    const n = min + Math.floor(next() * (max - min));
    return Array.from({ length: n }, () => pick(WORDS)).join(next() < 0.5 ? '' : ' ');
  };
  const blocks: string[] = [];
  const encoder = new TextEncoder();
  let size = 0;
  while (size < bytes) {
    const r = next();
    let block: string;
    if (r < 0.08) block = `${'#'.repeat(1 + Math.floor(next() * 3))} ${sentence(3, 8)}`;
    else if (r < 0.5) block = Array.from({ length: 1 + Math.floor(next() * 4) }, () => sentence(10, 40)).join('\n');
    else if (r < 0.62) {
      const ordered = next() < 0.5;
      block = Array.from({ length: 2 + Math.floor(next() * 5) }, (_, k) => (ordered ? `${k + 1}. ` : '- ') + sentence(4, 14)).join('\n');
    }
    else if (r < 0.7) block = Array.from({ length: 1 + Math.floor(next() * 3) }, () => '> ' + sentence(6, 20)).join('\n');
    else if (r < 0.78) block = '```ts\n' + Array.from({ length: 3 + Math.floor(next() * 10) }, () => '  const x = ' + Math.floor(next() * 1e6) + ';').join('\n') + '\n```';
    else if (r < 0.84) block = `![${sentence(1, 4)}](https://img.example.cn/${Math.floor(next() * 1e9)}.png)`;
    else if (r < 0.88) block = '---';
    else if (r < 0.94) block = `::: ${pick(['tip', 'note', 'warning', 'danger'])}\n${sentence(8, 30)}\n:::`;
    else block = `::: columns ${pick(['1:1', '1:2', '2:1'])}\n${sentence(5, 15)}\n---\n${sentence(5, 15)}\n:::`;
    blocks.push(block);
    size += encoder.encode(block).length + 2;
  }
  return blocks.join('\n\n') + '\n';
}

function median(values: number[]): number {
  const sorted = values.slice().sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
}

interface Timing {
  median: number;
  min: number;
}

/**
 * Milliseconds of each subject. A subject runs in batches of rounds, so that
 * it pays for the collections of its own garbage rather than of the one
 * before it; the batches take turns, against load that drifts during the run.
 */
function time(batches: number, rounds: number, subjects: Record<string, () => unknown>): Record<string, Timing> {
  const names = Object.keys(subjects);
  const samples: Record<string, number[]> = Object.fromEntries(names.map((n) => [n, []]));
  for (let batch = 0; batch < batches; batch++) {
    for (const name of names) {
      const run = subjects[name];
      for (let k = 0; k < 2; k++) run();
      for (let round = 0; round < rounds; round++) {
        const start = performance.now();
        run();
        samples[name].push(performance.now() - start);
      }
    }
  }
  return Object.fromEntries(names.map((n) => [n, { median: median(samples[n]), min: Math.min(...samples[n]) }]));
}

const markdownIt = new MarkdownIt({ html: true, linkify: true, breaks: false, typographer: false });
const ms = (v: Timing) => `${v.median.toFixed(2).padStart(8)} ms   (min ${v.min.toFixed(2)})`;
const goal = (ok: boolean) => (ok ? 'met' : 'MISSED');

test('block model: parse + serialise against markdown-it parse', () => {
  const sizes = [
    { label: '100 KB', text: articleOfBytes(100 * 1024, 7), rounds: 50 },
    { label: '1 MB', text: articleOfBytes(1024 * 1024, 7), rounds: 8 },
  ];
  const results = sizes.map(({ label, text, rounds }) => {
    const parsed = parseBlocks(text);
    // The round trip the timings stand for must hold.
    expect(serializeBlocks(parsed)).toBe(text);
    const middle = parsed[parsed.length >> 1];
    const t = time(4, rounds, {
      blocks: () => serializeBlocks(parseBlocks(text)),
      markdownIt: () => markdownIt.parse(text, {}),
      parse: () => parseBlocks(text),
      serialise: () => serializeBlocks(parsed),
      edit: () => serializeBlocks(patchBlock(parsed, middle.id, { text: middle.text + '改' })),
    });
    return { label, bytes: new TextEncoder().encode(text).length, units: text.length, blocks: parsed.length, t };
  });

  const lines = ['', `block model bench: median of all rounds, in batches that take turns; Node ${process.version}`];
  for (const r of results) {
    const ratio = r.t.blocks.median / r.t.markdownIt.median;
    lines.push(
      `${r.label.padEnd(7)} ${r.bytes} bytes, ${r.units} code units, ${r.blocks} blocks`,
      `  parseBlocks            ${ms(r.t.parse)}`,
      `  serializeBlocks        ${ms(r.t.serialise)}`,
      `  one block edited       ${ms(r.t.edit)}  (patchBlock + serializeBlocks)`,
      `  parse + serialise      ${ms(r.t.blocks)}`,
      `  markdown-it parse      ${ms(r.t.markdownIt)}`,
      `  ratio                  ${ratio.toFixed(3).padStart(8)} x   goal <= 1.0 x: ${goal(ratio <= 1)}`,
    );
  }
  const [small, large] = results;
  const inputRatio = large.bytes / small.bytes;
  const scale = large.t.blocks.median / small.t.blocks.median;
  const allowed = (inputRatio * 11) / 10;
  const scaleOfMin = large.t.blocks.min / small.t.blocks.min;
  lines.push(
    `scaling  input x ${inputRatio.toFixed(2)}: time x ${scale.toFixed(2)}, of the minima x ${scaleOfMin.toFixed(2)} (markdown-it x ${(large.t.markdownIt.median / small.t.markdownIt.median).toFixed(2)})`,
    `  goal time <= ${allowed.toFixed(2)} x (11 x per 10 x input): ${goal(scale <= allowed)}`,
  );
  console.log(lines.join('\n'));
});
