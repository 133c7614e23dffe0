import { describe, it } from 'vitest';
import MarkdownIt from 'markdown-it';
import hljs from 'highlight.js/lib/common';
import { renderMarkdown } from '../../web/convert/renderer';
import { getPlatformAdapter } from '../../web/convert/platforms';
import { filterForPlatform } from '../../web/convert/filter';

// Render, render + adapt for weixin and filterForPlatform, timed against
// markdown-it with highlight.js on the same text in the same run. Goals are
// printed, not asserted.

const reference = new MarkdownIt('default', {
  html: true,
  linkify: true,
  highlight: (content, word) => {
    const html =
      word && hljs.getLanguage(word)
        ? hljs.highlight(content, { language: word, ignoreIllegals: true }).value
        : hljs.highlightAuto(content).value;
    return `<pre><code class="hljs">${html}</code></pre>`;
  },
});
const plainMarkdownIt = new MarkdownIt('default', { html: true, linkify: true });

// Blocks are taken in turn, so every stretch of an article holds the same mix
// and a ten times larger article is ten times the same kind of work.
function cycler() {
  const positions = new Map<readonly unknown[], number>();
  return <T>(items: readonly T[]): T => {
    const i = positions.get(items) ?? 0;
    positions.set(items, i + 1);
    return items[i % items.length]!;
  };
}

const sentences = [
  '写作的人把文章存成 Markdown 文件，在实时预览里修改，然后转换成平台编辑器能接受的样子。',
  'A paragraph with **strong words**, *emphasis*, `inline code` and a [link](https://example.com/page).',
  '这一段混合了 English words、数字 2024 和标点，用来模拟真实的中文技术文章。',
  'Bare addresses such as https://example.org/docs become links by themselves.',
  '转换器按固定顺序做文本替换，从不把 HTML 解析成树。',
];
const headingTurns = [true, false, false, false];
const listsAndQuotes = [
  '- 第一项\n- second item with `code`\n  - nested item\n- 第三项',
  '1. 准备\n2. 执行\n3. 检查',
  '3. continues at three\n4. and four',
  '> 引用的一段话。\n>\n> > nested quote with **bold**',
  '* loose\n\n* list items',
];
const codeBlocks = [
  '```js\nexport function sum(values) {\n  let total = 0;\n  for (const v of values) total += v; // add\n  return total;\n}\n```',
  '```python\ndef fib(n: int) -> int:\n    """Return the n-th number."""\n    return n if n < 2 else fib(n - 1) + fib(n - 2)\n```',
  '```bash\nfor f in *.md; do\n  echo "converting $f"\ndone\n```',
  '```json\n{ "name": "velmora", "version": "2.1.1", "private": true }\n```',
  // no language: detected
  '```\nSELECT id, title FROM articles WHERE published = 1 ORDER BY id DESC;\n```',
  '```\n.card { color: #333; padding: 4px 8px; }\n```',
];

/** Half prose, a quarter lists and quotes, a quarter code, by bytes. */
function article(bytes: number): string {
  const pick = cycler();
  const parts: string[] = [];
  const budget = { prose: 0, lists: 0, code: 0 };
  let size = 0;
  while (size < bytes) {
    let kind: keyof typeof budget = 'prose';
    if (budget.lists < size / 4) kind = 'lists';
    else if (budget.code < size / 4) kind = 'code';
    let block: string;
    if (kind === 'prose') {
      block = [pick(sentences), pick(sentences), pick(sentences)].join(' ');
      if (pick(headingTurns)) block = `## ${pick(['小标题', 'Section title', '第二部分'])}\n\n${block}`;
    } else if (kind === 'lists') {
      block = pick(listsAndQuotes);
    } else {
      block = pick(codeBlocks);
    }
    const blockBytes = Buffer.byteLength(block, 'utf8') + 2;
    budget[kind] += blockBytes;
    size += blockBytes;
    parts.push(block);
  }
  return parts.join('\n\n') + '\n';
}

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)]!;
}

/**
 * Median milliseconds of each subject. The subjects take turns within every
 * round, so a burst of load on the machine hits all of them alike instead of
 * skewing one ratio; small inputs get more rounds so timer noise averages out.
 */
function timeTogether<K extends string>(subjects: Record<K, () => unknown>, bytes: number): Record<K, number> {
  const rounds = bytes <= 20_000 ? 80 : bytes <= 200_000 ? 21 : 7;
  const names = Object.keys(subjects) as K[];
  const samples = Object.fromEntries(names.map((name) => [name, [] as number[]])) as Record<K, number[]>;
  for (const name of names) subjects[name]();
  for (let round = 0; round < rounds; round++) {
    for (let i = 0; i < names.length; i++) {
      const name = names[(round + i) % names.length]!;
      const start = performance.now();
      subjects[name]();
      samples[name].push(performance.now() - start);
    }
  }
  return Object.fromEntries(names.map((name) => [name, median(samples[name])])) as Record<K, number>;
}

const fmt = (ms: number) => `${ms.toFixed(2)} ms`;
const goal = (ok: boolean) => (ok ? 'ok' : 'MISSED');
const weixin = getPlatformAdapter('weixin');

describe('convert', () => {
  it('render, adapt and filter against markdown-it + highlight.js', () => {
    const sizes = [10_000, 100_000, 1_000_000];
    const rows = sizes.map((bytes) => {
      const text = article(bytes);
      const rendered = renderMarkdown(text);
      const times = timeTogether(
        {
          reference: () => reference.render(text),
          plain: () => plainMarkdownIt.render(text),
          render: () => renderMarkdown(text),
          renderAdapt: () => weixin.adapt(renderMarkdown(text)),
          adaptOnly: () => weixin.adapt(rendered),
          filter: () => filterForPlatform(rendered, 'weixin'),
        },
        bytes,
      );
      return { bytes, ...times };
    });

    const lines = ['', 'size     | md-it+hljs | md-it only | render     | render+adapt | adapt only | filterForPlatform | render/ref | (render+adapt)/ref'];
    for (const r of rows) {
      lines.push(
        [
          `${(r.bytes / 1000).toFixed(0).padStart(5)} KB`,
          fmt(r.reference).padStart(10),
          fmt(r.plain).padStart(10),
          fmt(r.render).padStart(10),
          fmt(r.renderAdapt).padStart(12),
          fmt(r.adaptOnly).padStart(10),
          fmt(r.filter).padStart(17),
          (r.render / r.reference).toFixed(2).padStart(10),
          `${(r.renderAdapt / r.reference).toFixed(2).padStart(10)} (goal <= 1.5: ${goal(r.renderAdapt / r.reference <= 1.5)})`,
        ].join(' | '),
      );
    }
    lines.push('', 'scaling, time for 10x the input (goal <= 11x):');
    for (let i = 1; i < rows.length; i++) {
      const [a, b] = [rows[i - 1]!, rows[i]!];
      const label = `${a.bytes / 1000} KB -> ${b.bytes / 1000} KB`;
      for (const key of ['render', 'renderAdapt', 'filter', 'reference'] as const) {
        const ratio = b[key] / a[key];
        lines.push(`  ${label.padEnd(20)} ${key.padEnd(12)} ${ratio.toFixed(2)}x  ${key === 'reference' ? '(reference)' : goal(ratio <= 11)}`);
      }
    }
    console.log(lines.join('\n'));
  });

  it('pathological inputs render and convert in under 3 s each', () => {
    const mb = 1_000_000;
    const cases: Array<[string, string]> = [
      ['deep quote nesting (10,000 levels)', `${'> '.repeat(10_000)}deep\n`],
      ['deep list nesting (5,000 levels)', Array.from({ length: 5_000 }, (_, i) => `${'  '.repeat(i)}- item`).join('\n')],
      ['100,000 emphasis markers', `${'*'.repeat(100_000)}x`],
      ['alternating emphasis 100,000', '*a _b '.repeat(50_000)],
      ['10,000 unclosed brackets', `${'['.repeat(10_000)}x`],
      ['10,000 unclosed link openers', '[a]('.repeat(10_000)],
      ['1 MB line of prose', 'word 字 '.repeat(mb / 8)],
      ['1 MB line of backticks and stars', '`*'.repeat(mb / 2)],
      ['1 MB of stray tag openers in raw HTML', `<div>\n${'<p <ol start=" class="x '.repeat(mb / 24)}\n`],
      ['1 MB line in a fence with a language', `\`\`\`js\n${'let a = "x"; '.repeat(mb / 13)}\n\`\`\`\n`],
      ['1 MB of spaces inside a paragraph', `a${' '.repeat(mb)}b\n`],
    ];
    const lines = ['', 'pathological input                         | render+adapt | filterForPlatform | under 3 s'];
    for (const [label, text] of cases) {
      let start = performance.now();
      const html = weixin.adapt(renderMarkdown(text));
      const convert = performance.now() - start;
      start = performance.now();
      filterForPlatform(html, 'weixin');
      const filter = performance.now() - start;
      lines.push(`${label.padEnd(42)} | ${fmt(convert).padStart(12)} | ${fmt(filter).padStart(17)} | ${goal(convert < 3000 && filter < 3000)}`);
    }
    console.log(lines.join('\n'));
  });
});
