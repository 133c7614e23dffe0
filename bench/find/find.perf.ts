import { describe, it } from 'vitest';
import { findHitLimit, findHits } from '../../web/shell/contentOperations';
import { goal, ms, paired, quantile, spread } from '../lib/paired';

// The find bar's match rule on a 1 MB document, against the least any such
// rule must do in the same run: lower-case the text and the query, then a
// plain indexOf loop that stops at the cap. Rounds alternate which side goes
// first; the ratio is taken per round. Goal: at most 1.5 x. Printed, not asserted.

const paragraphs = [
  '## 第一部分：准备工作\n',
  '写作的人把文章存成 Markdown 文件，在实时预览里修改，**然后转换**成平台编辑器能接受的样子。\n',
  'A paragraph with *emphasis*, `inline code` and a [link](https://example.com/page?a=1&b=2).\n',
  '- 第一项 with **bold**\n- second item\n- 第三项\n',
  '> 引用的一段话，带一个链接 [example](https://example.org)。\n',
  '```js\nexport function sum(values) {\n  let total = 0;\n  for (const v of values) total += v;\n  return total;\n}\n```\n',
];

function document(bytes: number, extra = ''): string {
  const parts: string[] = [];
  let size = 0;
  for (let i = 0; size < bytes; i++) {
    const p = paragraphs[i % paragraphs.length]! + (i % 97 === 0 ? extra : '');
    parts.push(p);
    size += Buffer.byteLength(p, 'utf8') + 1;
  }
  return parts.join('\n');
}

function plainScan(text: string, query: string): number[] {
  const low = text.toLowerCase();
  const q = query.toLowerCase();
  const starts: number[] = [];
  for (let at = low.indexOf(q); at !== -1 && starts.length < findHitLimit; at = low.indexOf(q, at + q.length)) starts.push(at);
  return starts;
}

const plain = document(1024 * 1024);
// The same document with a character whose lower case is longer ("İ") now and
// then: the offsets are mapped back to the document's.
const shifted = document(1024 * 1024, 'İstanbul ');

const cases: Array<[string, string, string]> = [
  ['one character, hits the cap', plain, 'a'],
  ['no hit', plain, 'zqxj'],
  ['one character, hits the cap, with "İ" in the text', shifted, 'a'],
  ['no hit, with "İ" in the text', shifted, 'zqxj'],
];

describe('find bar matches on 1 MB', () => {
  it('findHits against lowering and a plain indexOf loop', () => {
    console.log(`document: ${plain.length} code units (${Buffer.byteLength(plain, 'utf8')} bytes); shared machine, figures vary with its load`);
    for (const [name, text, query] of cases) {
      const hits = findHits(text, query).length;
      const reference = plainScan(text, query).length;
      if (hits !== reference) throw new Error(`${name}: ${hits} matches against ${reference}`);
      const result = paired(30, { run: () => findHits(text, query), calls: 3 }, { run: () => plainScan(text, query), calls: 3 });
      const median = quantile(result.ratios, 0.5);
      console.log(`${name} (${hits} matches): findHits ${ms(result.subject)}, reference ${ms(result.reference)}; ${spread(result.ratios)}; goal <= 1.5 x: ${goal(median <= 1.5)}`);
    }
  });
});
