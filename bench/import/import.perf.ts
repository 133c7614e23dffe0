import { loadavg } from 'node:os';
import { describe, it } from 'vitest';
import { extractArticle } from '../../web/writing/import/articleExtract';
import { htmlToMarkdown } from '../../web/writing/import/htmlToMarkdown';

// The importer's work on one page: extraction, then conversion of what it
// picked. Every subject is timed against the same work on an ordinary article
// page in the same run, taking turns, and reported as the per-round ratio
// (min / median / p75 / max). Goals are printed, not asserted, with the load
// average the run saw.

const importPage = (html: string) => htmlToMarkdown(extractArticle(html).html);

// Blocks of an article body, taken in turn so any stretch holds the same mix.
const bodyBlocks = [
  '<h2>第一部分：准备工作</h2>',
  '<p>写作的人把文章存成 Markdown 文件，在实时预览里修改，<strong>然后转换</strong>成平台编辑器能接受的样子。A paragraph with <em>emphasis</em>, <code>inline &lt;code&gt;</code> and a <a href="https://example.com/page?a=1&amp;b=2">link</a>.</p>',
  '<p><img data-src="https://img.example.com/a.png" src="data:image/gif;base64,R0lGODlhAQABAAAAACw=" alt="示意图" style="width:100%"></p>',
  '<ul>\n  <li>第一项 with <b>bold</b></li>\n  <li>second item<ul><li>nested &amp; deeper</li></ul></li>\n  <li>第三项</li>\n</ul>',
  '<blockquote><p>引用的一段话，带一个链接 <a href="https://example.org">example</a>。</p></blockquote>',
  '<pre><code class="language-js">export function sum(values) {\n  let total = 0;\n  for (const v of values) total += v; // &lt;add&gt;\n  return total;\n}</code></pre>',
  '<table><tr><th>名称</th><th>数值</th></tr><tr><td>alpha</td><td>1</td></tr><tr><td>beta | gamma</td><td>2</td></tr></table>',
  '<p><span style="color:#333">这一段混合了 English words、数字 2024 和标点&hellip;</span><br>第二行 &ldquo;引号&rdquo; snake_case [x]</p>',
  '<ol start="3"><li>准备</li><li>执行</li><li>检查</li></ol><hr>',
];

function articleBody(bytes: number): string {
  const parts: string[] = [];
  let size = 0;
  for (let i = 0; size < bytes; i++) {
    const block = bodyBlocks[i % bodyBlocks.length]!;
    parts.push(block);
    size += Buffer.byteLength(block, 'utf8') + 1;
  }
  return parts.join('\n');
}

const chromeTop =
  '<!DOCTYPE html><html><head><meta charset="utf-8"><title>一篇文章</title>' +
  '<style>.rich_media_content{color:#333}.share-bar{display:flex}</style>' +
  '<script>window.__data = {"id": 1, "items": [1, 2, 3]};</script></head>\n<body>' +
  '<nav class="top-menu"><a href="/">首页</a><a href="/about">关于</a></nav>' +
  '<header><h1>站点</h1></header><div id="page"><div class="rich_media_content" id="js_content">\n';
const chromeBottom =
  '\n</div><div class="share-bar">分享</div><div id="comment-list"><p>评论一</p><p>评论二</p></div></div>' +
  '<footer>版权所有</footer><script src="/app.js"></script></body></html>';

/** An ordinary article page of about that many bytes: chrome around a body. */
function articlePage(bytes: number): string {
  const chrome = Buffer.byteLength(chromeTop + chromeBottom, 'utf8');
  return chromeTop + articleBody(Math.max(0, bytes - chrome)) + chromeBottom;
}

function fill(unit: string, bytes: number, tail = ''): string {
  return unit.repeat(Math.ceil(bytes / Buffer.byteLength(unit, 'utf8'))) + tail;
}

function percentile(sorted: number[], p: number): number {
  return sorted[Math.min(sorted.length - 1, Math.floor(p * sorted.length))]!;
}

interface Pairwise {
  subjectMs: number;
  referenceMs: number;
  ratio: number;
  min: number;
  p75: number;
  max: number;
}

/** Subject and reference take turns (the order flips every round); the ratio is taken per round. */
function pairwise(subject: () => unknown, reference: () => unknown, bytes: number): Pairwise {
  const rounds = bytes <= 100_000 ? 41 : bytes <= 600_000 ? 15 : 9;
  subject();
  reference();
  const ratios: number[] = [];
  const subjectTimes: number[] = [];
  const referenceTimes: number[] = [];
  const time = (f: () => unknown) => {
    const start = performance.now();
    f();
    return performance.now() - start;
  };
  for (let round = 0; round < rounds; round++) {
    let s: number;
    let r: number;
    if (round % 2 === 0) {
      s = time(subject);
      r = time(reference);
    } else {
      r = time(reference);
      s = time(subject);
    }
    subjectTimes.push(s);
    referenceTimes.push(r);
    ratios.push(s / r);
  }
  const sortedRatios = [...ratios].sort((a, b) => a - b);
  const median = (v: number[]) => percentile([...v].sort((a, b) => a - b), 0.5);
  return {
    subjectMs: median(subjectTimes),
    referenceMs: median(referenceTimes),
    ratio: percentile(sortedRatios, 0.5),
    min: sortedRatios[0]!,
    p75: percentile(sortedRatios, 0.75),
    max: sortedRatios[sortedRatios.length - 1]!,
  };
}

const fmt = (ms: number) => `${ms.toFixed(2)} ms`.padStart(11);
const spread = (p: Pairwise) => [p.min, p.ratio, p.p75, p.max].map((r) => r.toFixed(2)).join(' / ');
const goal = (ok: boolean) => (ok ? 'ok' : 'MISSED');

describe('import', () => {
  it('extract + convert against an ordinary article page', () => {
    const lines = [
      '',
      'Machine shared with other builds: read the ratios, not the absolute times.',
      '',
      'input                                        | subject     | ordinary    | ratio min / med / p75 / max | goal',
    ];
    const kb = 1000;
    const subjects: Array<[string, string, number]> = [
      ['50 KB article fragment (no page chrome)', articleBody(50 * kb), 2],
      ['100 KB of "<a " with no ">"', fill('<a ', 100 * kb), 2],
      ['100 KB of "<div " with no ">"', fill('<div ', 100 * kb), 2],
      ['100 KB of "<a \'" then one ">"', fill("<a '", 100 * kb, '">'), 2],
      ['100 KB of "<!--" in one run, one ">"', fill('<!--', 100 * kb, '>'), 2],
      ['100 KB tag of attribute-less words', `<p ${fill('word ', 100 * kb)}>x</p>`, 2],
      ['100 KB of "<a " then class="share">', fill('<a ', 100 * kb, '<div class="share">x</div>'), 2],
      ['100 KB of unclosed code marks in one <p>', `<p>${fill('<code>`x</code>', 100 * kb)}</p>`, 2],
      ['100 KB of "&" runs without ";"', fill('&ampamp ', 100 * kb), 2],
      ['128 KB of line feeds around one <br>', `<p><br>x${fill(' \n', 128 * kb)}y</p>`, 2],
      ['384 KB of line feeds around one <br>', `<p><br>x${fill(' \n', 384 * kb)}y</p>`, 2],
      ['128 KB <pre> of line-feed runs', `<pre>${fill('x' + '\n'.repeat(500), 128 * kb)}</pre>`, 2],
      ['hostile links and alt texts, 100 KB', fill('<a href="java\tscript:alert(1)">x</a><img src="a.png" alt="](javascript:x)"> ', 100 * kb), 2],
      // Each line carries up to 100 levels of prefix, so the Markdown is many
      // times the input: reported for the bound on nesting, with no 2x goal.
      ['100 KB of nested lists (output ~20x)', fill('<ul><li>a', 100 * kb), Infinity],
      ['100 KB of nested quotes (output ~10x)', fill('<blockquote><p>q</p>', 100 * kb), Infinity],
    ];
    const references = new Map<number, string>();
    const referenceFor = (bytes: number) => {
      const size = Math.round(bytes / kb) * kb;
      if (!references.has(size)) references.set(size, articlePage(size));
      return references.get(size)!;
    };
    for (const [label, input, limit] of subjects) {
      const bytes = Buffer.byteLength(input, 'utf8');
      const reference = referenceFor(bytes);
      const p = pairwise(() => importPage(input), () => importPage(reference), bytes);
      lines.push(
        `${label.padEnd(44)} | ${fmt(p.subjectMs)} | ${fmt(p.referenceMs)} | ${spread(p).padEnd(27)} | ` +
          (limit === Infinity ? '-' : `<= ${limit}: ${goal(p.ratio <= limit)}`),
      );
    }

    lines.push('', 'ordinary page, twice the input (goal: time <= 2.2x)');
    for (const [small, large] of [
      [250 * kb, 500 * kb],
      [1000 * kb, 2000 * kb],
    ] as const) {
      const a = articlePage(small);
      const b = articlePage(large);
      const p = pairwise(() => importPage(b), () => importPage(a), large);
      lines.push(
        `  ${`${small / kb} KB -> ${large / kb} KB`.padEnd(20)} | ${fmt(p.subjectMs)} | ${fmt(p.referenceMs)} | ` +
          `${spread(p).padEnd(27)} | ${goal(p.ratio <= 2.2)}`,
      );
    }
    lines.push('', `load average: ${loadavg().map((l) => l.toFixed(1)).join(' ')}`);
    console.log(lines.join('\n'));
  });
});
