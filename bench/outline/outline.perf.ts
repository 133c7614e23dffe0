// The outline's speed: extractOutline against one split-by-line-feed pass
// over the same text, timed in the same run with the two taking turns, on a
// long article (5,000 headings after 200 fenced blocks) and on hostile
// heading lines (a 50,000-unit run of inner white space). Goals: at most
// 3 x the split pass, and twice the input in at most 2.2 x the time. Goals
// print; they do not fail the run.
//
//   npx vitest run --config bench/vitest.config.ts bench/outline

import { expect, test } from 'vitest';
import { extractOutline } from '../../web/writing/outline/outline';
import { goal, ms, paired, quantile, spread } from '../lib/paired';
import { random } from '../lib/random';

const words = ['写作', '标题', '段落', 'Markdown', 'the', 'outline', '，', '。', '**重点**', '`code`', 'heading', '预览'];

/** 200 x scale fenced blocks first (with heading-like lines inside), then prose with 5,000 x scale headings, about 1 MB x scale. */
function article(scale: number): string {
  const next = random(19);
  const sentence = (n: number) => Array.from({ length: n }, () => words[Math.floor(next() * words.length)]).join(' ');
  const parts: string[] = [];
  for (let i = 0; i < 200 * scale; i++) parts.push('```ts\n# not a heading\nconst x = ' + i + ';\n```');
  const target = 1024 * 1024 * scale;
  let size = parts.reduce((n, p) => n + p.length * 2, 0);
  const headings = 5000 * scale;
  // Prose per heading so the text reaches the size with the headings spread through it.
  for (let h = 0; h < headings; h++) {
    parts.push(`${'#'.repeat(1 + (h % 3))} ${sentence(4)} ##`);
    let block = 0;
    const share = (target - size) / (headings - h);
    while (block < share) {
      const p = sentence(20 + Math.floor(next() * 20));
      parts.push(p);
      block += new TextEncoder().encode(p).length + 2;
    }
    size += block;
  }
  return parts.join('\n\n') + '\n';
}

/** A heading whose content holds the run, and a line that fails after it (a CR inside). */
function hostile(units: number): string {
  const run = ' '.repeat(units);
  return ['# a' + run + 'b', '## a' + run + '\rb'].join('\n');
}

/** A heading with the run after its closing sequence: trailing white space is read unit by unit. */
function trailing(units: number): string {
  return '### a #' + ' '.repeat(units);
}

const split = (text: string) => text.split('\n').length;

test('outline: extractOutline against one split-by-line-feed pass', () => {
  const cases = [
    { label: 'article 1 MB', make: () => article(1), headings: 5000 },
    { label: 'article 2 MB', make: () => article(2), headings: 10000 },
    { label: 'hostile 50,000', make: () => hostile(50_000), headings: 1 },
    { label: 'hostile 100,000', make: () => hostile(100_000), headings: 1 },
    { label: 'trailing 50,000', make: () => trailing(50_000), headings: 1 },
    { label: 'trailing 100,000', make: () => trailing(100_000), headings: 1 },
  ];
  const results = cases.map(({ label, make, headings }) => {
    // Flat, as a text read from a file is.
    const text = JSON.parse(JSON.stringify(make())) as string;
    expect(extractOutline(text)).toHaveLength(headings);
    const calls = text.length > 500_000 ? 4 : 2000;
    const r = paired(31, { run: () => extractOutline(text), calls }, { run: () => split(text), calls });
    return { label, units: text.length, r };
  });
  const lines = [
    '',
    `outline bench: ${results[0].r.ratios.length} rounds, sides alternating; Node ${process.version}; machine shared with other builds`,
  ];
  for (const { label, units, r } of results) {
    const ratio = quantile(r.ratios, 0.5);
    lines.push(
      `${label.padEnd(16)} ${units} units  extractOutline ${ms(r.subject)}  split ${ms(r.reference)}`,
      `  ratio ${spread(r.ratios)}  goal <= 3 x: ${goal(ratio <= 3)}`,
    );
  }
  for (const [small, large] of [
    [results[0], results[1]],
    [results[2], results[3]],
    [results[4], results[5]],
  ]) {
    const growth = large.r.subject / small.r.subject;
    lines.push(`growth ${small.label} -> ${large.label}: x ${growth.toFixed(2)} (split x ${(large.r.reference / small.r.reference).toFixed(2)})  goal <= 2.2 x: ${goal(growth <= 2.2)}`);
  }
  console.log(lines.join('\n'));
});
