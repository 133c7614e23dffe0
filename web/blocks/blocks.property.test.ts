// Round-trip properties of the block model.
//
// The normal run tries a few thousand documents per property. For a longer
// run set BLOCKS_PROPERTY_RUNS, for example:
//
//   BLOCKS_PROPERTY_RUNS=100000 npx vitest run web/blocks/blocks.property.test.ts
//
// A failure prints the fast-check seed and path; pass them back through
// BLOCKS_PROPERTY_SEED and BLOCKS_PROPERTY_PATH to replay it.

import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { type Block, type BlockType, parseBlocks, patchBlock, serializeBlock, serializeBlocks } from './index';

const RUNS = Number(process.env.BLOCKS_PROPERTY_RUNS) || 2000;
const longRun = RUNS > 2000;
const params: fc.Parameters<unknown> = {
  numRuns: RUNS,
  seed: process.env.BLOCKS_PROPERTY_SEED ? Number(process.env.BLOCKS_PROPERTY_SEED) : undefined,
  path: process.env.BLOCKS_PROPERTY_PATH,
  endOnFailure: longRun,
};
const timeout = longRun ? 0 : 60_000;

// ---------------------------------------------------------------------------
// Documents built from the dialect's pieces. Each piece knows the block type
// it must parse to, so the generated document also says where every block
// stands in the expected output.

type Kind =
  | 'heading'
  | 'paragraph'
  | 'quote'
  | 'bullets'
  | 'numbers'
  | 'fence'
  | 'callout'
  | 'columns'
  | 'divider'
  | 'image'
  | 'indented';

interface Piece {
  kind: Kind;
  type: BlockType;
  lines: string[];
  /** Fences and containers without their closing line; only ever last. */
  unclosed?: boolean;
}

const pick = <T,>(...values: T[]) => fc.constantFrom(...values);

/** Words that can start a line without starting a block. */
const safeWord = pick('正文', '中文段落', '写作', 'Velmora', 'hello', 'x', '😀表情', '數據', 'ｆｕｌｌ', '한글', 'αβγ');
const word = fc.oneof(
  { weight: 4, arbitrary: safeWord },
  {
    weight: 1,
    arbitrary: pick('**粗体**', '`code`', '[链接](https://a.cn)', '<br>', '&nbsp;', '#标签', '1.5', 'a>b', '- x', '![i](j)', '---', ':::', '```', '\u200b', '🎉'),
  },
);
const inline = fc.tuple(safeWord, fc.array(word, { maxLength: 5 })).map(([w, ws]) => [w, ...ws].join(' '));
const wsChar = pick(' ', ' ', ' ', '\t', '\u3000', '\u00a0');
const ws = (min: number, max: number) => fc.array(wsChar, { minLength: min, maxLength: max }).map((a) => a.join(''));
/** Indentation narrower than indented code: no tab, at most three characters. */
const shallow = fc.array(pick(' ', '\u3000', '\u00a0'), { maxLength: 3 }).map((a) => a.join(''));
const hardBreak = pick('', '', '', '  ', ' \t', '   ');
const trailing = pick('', '', ' ', '\t ');

const heading = fc
  .tuple(ws(0, 5), fc.integer({ min: 1, max: 6 }), pick(' ', '  ', '\t', '\u3000'), inline, trailing)
  .map(([indent, marks, gap, text, end]): Piece => ({
    kind: 'heading',
    type: 'heading',
    lines: [indent + '#'.repeat(marks) + gap + text + end],
  }));

const paragraph = fc.oneof(
  {
    weight: 5,
    arbitrary: fc
      .tuple(shallow, inline, hardBreak, fc.array(fc.tuple(ws(0, 6), inline, hardBreak), { maxLength: 3 }))
      .map(([indent, first, br, more]): Piece => ({
        kind: 'paragraph',
        type: 'paragraph',
        lines: [indent + first + br, ...more.map(([i, t, b]) => i + t + b)],
      })),
  },
  // The placeholder paragraph, and a lone CR inside a line.
  { weight: 1, arbitrary: pick<Piece>({ kind: 'paragraph', type: 'paragraph', lines: ['\u200b'] }) },
  { weight: 1, arbitrary: inline.map((t): Piece => ({ kind: 'paragraph', type: 'paragraph', lines: [`${t}\r${t}`] })) },
);

const quote = fc
  .array(fc.tuple(shallow, pick('', ' ', '  ', '\t'), fc.option(inline, { nil: '' }), hardBreak), { minLength: 1, maxLength: 3 })
  .map((items): Piece => ({ kind: 'quote', type: 'quote', lines: items.map(([i, s, t, b]) => `${i}>${s}${t}${b}`) }));

const bullets = fc
  .array(fc.tuple(ws(0, 6), pick('-', '*', '+'), pick(' ', '  ', '\t', '\u3000'), fc.oneof(inline, pick('\u200b')), hardBreak), {
    minLength: 1,
    maxLength: 4,
  })
  .map((items): Piece => ({ kind: 'bullets', type: 'list', lines: items.map(([i, m, s, t, b]) => i + m + s + t + b) }));

const numbers = fc
  .array(fc.tuple(ws(0, 6), pick('1', '2', '0', '007', '10', '99999'), pick(' ', '  ', '\t'), inline, hardBreak), {
    minLength: 1,
    maxLength: 4,
  })
  .map((items): Piece => ({ kind: 'numbers', type: 'list', lines: items.map(([i, n, s, t, b]) => `${i}${n}.${s}${t}${b}`) }));

/** Lines that mean something elsewhere but are plain inside a fence or container. */
const innerLine = fc.oneof(
  { weight: 3, arbitrary: inline },
  { weight: 2, arbitrary: pick('', '   ', '# 不是标题', '> 不是引用', '- 不是列表', '    缩进', '\t制表', '![a](b)', '***', '1. 一', '\u200b', 'a\rb') },
);
const fenceInner = fc.oneof(innerLine, pick(':::', '::: tip', '---'));
const fence = fc
  .tuple(shallow, pick('', 'js', ' python', 'c++ ', '中文'), fc.array(fenceInner, { maxLength: 4 }), shallow, pick('', 'x', '  '))
  .map(([i, lang, body, ci, tail]): Piece => ({
    kind: 'fence',
    type: 'code',
    lines: [`${i}\`\`\`${lang}`, ...body, `${ci}\`\`\`${tail}`],
  }));

const containerInner = fc.oneof(innerLine, pick('```', '```js', '---'));
const callout = fc
  .tuple(shallow, pick('', ' tip', ' note', ' warning', ' danger', ' aside', ' tip 附言', ' 提示'), fc.array(containerInner, { maxLength: 4 }), pick(':::', ' ::: ', ':::\t'))
  .map(([i, kind, body, close]): Piece => ({ kind: 'callout', type: 'callout', lines: [`${i}:::${kind}`, ...body, close] }));

const columns = fc
  .tuple(
    pick('', ' 1:1', ' 1:2', ' 2:1', ' 1:1:1', ' 3:1', ' 1:2 多余'),
    fc.array(fc.array(innerLine, { maxLength: 2 }), { minLength: 1, maxLength: 4 }),
    pick('---', ' --- '),
  )
  .map(([ratio, cols, rule]): Piece => ({
    kind: 'columns',
    type: 'columns',
    lines: [`::: columns${ratio}`, ...cols.flatMap((c, k) => (k === 0 ? c : [rule, ...c])), ':::'],
  }));

const divider = fc
  .tuple(shallow, pick('---', '***', '___', '-----', '****'), trailing)
  .map(([i, d, t]): Piece => ({ kind: 'divider', type: 'divider', lines: [i + d + t] }));

const image = fc
  .tuple(shallow, pick('', '图注', 'alt text', '😀'), pick('', 'a.png', 'https://x.cn/a.png', '<a b.png>', '../图.jpg'), trailing)
  .map(([i, alt, src, t]): Piece => ({ kind: 'image', type: 'image', lines: [`${i}![${alt}](${src})${t}`] }));

const indented = fc
  .tuple(
    pick('    ', '\t', '\u3000\u3000\u3000\u3000', '      ', ' \t  '),
    inline,
    fc.array(
      fc.oneof(
        fc.tuple(pick('    ', '\t', '     '), fc.oneof(inline, pick('```', '# 标题', '- a', ':::', '> q'))).map(([i, t]) => i + t),
        ws(0, 3),
      ),
      { maxLength: 4 },
    ),
    fc.tuple(pick('    ', '\t'), inline).map(([i, t]) => i + t),
  )
  .map(([i, first, middle, last]): Piece => ({
    kind: 'indented',
    type: 'code',
    lines: [i + first, ...(middle.length > 0 ? [...middle, last] : [])],
  }));

const DIVIDER: Piece = { kind: 'divider', type: 'divider', lines: ['---'] };

const piece = fc.oneof(heading, paragraph, quote, bullets, numbers, fence, callout, columns, divider, image, indented);

const unclosed = fc.oneof(
  fence.map((p): Piece => ({ ...p, lines: p.lines.slice(0, -1), unclosed: true })),
  callout.map((p): Piece => ({ ...p, lines: p.lines.slice(0, -1), unclosed: true })),
);

function indentWidth(line: string): number {
  if (line.startsWith('\t')) return 4;
  return line.length - line.trimStart().length;
}

/** Whether two pieces may stand on neighbouring lines and still read as two blocks. */
function canTouch(prev: Piece, next: Piece): boolean {
  if (prev.kind === 'indented' && indentWidth(next.lines[0]) >= 4) return false;
  switch (next.kind) {
    case 'paragraph':
      return prev.kind !== 'paragraph';
    case 'indented':
      return prev.kind !== 'paragraph' && prev.kind !== 'indented';
    case 'quote':
    case 'bullets':
    case 'numbers':
      return prev.kind !== next.kind;
    default:
      return true;
  }
}

/** A blank line: nothing, or white space of any kind (a CR too). */
const blankLine = fc.array(pick(' ', '\t', '\u3000', '\u00a0', '\ufeff', '\r', '\u2028'), { maxLength: 3 }).map((a) => a.join(''));
const eolMode = pick('lf', 'crlf', 'mixed');

interface Doc {
  text: string;
  pieces: Piece[];
  /** The text after the round trip: LF line ends and nothing else changed. */
  expected: string;
  /** Where each piece stands in `expected`. */
  spans: Array<[number, number]>;
}

const doc = fc
  .tuple(
    fc.array(fc.tuple(piece, fc.integer({ min: 0, max: 5 }), fc.array(blankLine, { maxLength: 5 })), { minLength: 0, maxLength: 10 }),
    fc.oneof({ weight: 5, arbitrary: fc.constant(null) }, { weight: 1, arbitrary: unclosed }),
    fc.array(blankLine, { maxLength: 3 }),
    fc.array(blankLine, { maxLength: 3 }),
    fc.boolean(),
    eolMode,
    fc.infiniteStream(fc.boolean()),
  )
  .map(([drawn, last, leading, trailingBlank, finalEol, mode, coins]): Doc => {
    // Indented code takes every later line indented by four or more, blank
    // lines in between or not; a divider keeps such a piece apart from it.
    const body: typeof drawn = [];
    for (const entry of drawn) {
      const prev = body.at(-1);
      if (prev && prev[0].kind === 'indented' && indentWidth(entry[0].lines[0]) >= 4) body.push([DIVIDER, 0, []]);
      body.push(entry);
    }
    const pieces = body.map(([p]) => p);
    // Unclosed pieces open with shallow indentation, so they never join indented code.
    if (last) pieces.push(last);
    const lines: string[] = [...leading];
    /** Index in `lines` of each piece's first line, and of the line after its last. */
    const ranges: Array<[number, number]> = [];
    for (let k = 0; k < pieces.length; k++) {
      const p = pieces[k];
      if (k > 0) {
        // The blank lines between pieces k-1 and k; none only where the two still split.
        const [, want, blanks] = body[k - 1];
        const count = want === 0 && !canTouch(pieces[k - 1], p) ? 1 : want;
        lines.push(...Array.from({ length: count }, (_, n) => blanks[n % Math.max(1, blanks.length)] ?? ''));
      }
      ranges.push([lines.length, lines.length + p.lines.length]);
      lines.push(...p.lines);
    }
    lines.push(...trailingBlank);

    const eols = lines.map(() => (mode === 'lf' ? '\n' : mode === 'crlf' ? '\r\n' : coins.next().value ? '\r\n' : '\n'));
    const join = (from: number, to = lines.length) =>
      lines
        .slice(from, to)
        .map((line, n) => (from + n < lines.length - 1 || finalEol ? line + eols[from + n] : line))
        .join('');
    const text = join(0);
    // Between pieces stands what the text holds there (no piece line ends in
    // a CR, so no CR LF pair straddles a piece's edge).
    let expected = '';
    const spans: Array<[number, number]> = [];
    for (let k = 0; k < pieces.length; k++) {
      const [first] = ranges[k];
      if (k > 0) expected += join(ranges[k - 1][1] - 1, first).slice(lines[ranges[k - 1][1] - 1].length).replace(/\r\n/g, '\n');
      const from = expected.length;
      // An unclosed fence or container keeps everything after it, blank
      // lines and the final line end included.
      expected += pieces[k].unclosed ? join(first).replace(/\r\n/g, '\n') : pieces[k].lines.join('\n');
      spans.push([from, pieces[k].unclosed ? expected.length : from + pieces[k].lines.join('\n').length]);
    }
    // Around the blocks stands what stood there, blank lines and the final line end.
    if (pieces.length > 0) {
      const lead = join(0, ranges[0][0]).replace(/\r\n/g, '\n');
      const lastEnd = ranges[pieces.length - 1][1];
      if (!pieces.at(-1)!.unclosed) expected += join(lastEnd - 1).slice(lines[lastEnd - 1].length).replace(/\r\n/g, '\n');
      expected = lead + expected;
      for (const span of spans) {
        span[0] += lead.length;
        span[1] += lead.length;
      }
    }
    return { text, pieces, expected, spans };
  });

/** A change to the fields that the block's type writes; a plain edit keeps the block's kind of start line. */
function editFor(block: Block, value: string, plain: boolean): Partial<Block> {
  switch (block.type) {
    case 'image':
      return { alt: value.replace(/[\]\n]/g, '') };
    case 'columns':
      return { columns: [value, ...(block.columns ?? []).slice(1)] };
    case 'list':
      return plain ? { text: value } : { text: value, ordered: !block.ordered };
    default:
      return { text: value };
  }
}

const gapSeparator = (block: Block) => '\n'.repeat(Math.min(3, Math.max(1, block.gap ?? 0)) + 1);

describe('round trip of generated documents', () => {
  it(
    'writes the parsed blocks back as the text with LF line ends; one block per piece',
    () => {
      fc.assert(
        fc.property(doc, ({ text, pieces, expected }) => {
          const blocks = parseBlocks(text);
          expect(blocks.map((b) => b.type)).toEqual(pieces.map((p) => p.type));
          const written = serializeBlocks(blocks);
          expect(written).toBe(expected);
          if (!text.includes('\r\r\n')) expect(serializeBlocks(parseBlocks(written))).toBe(written);
        }),
        params,
      );
    },
    timeout,
  );

  // Around the edited block the separator as read stays where it still parts
  // the blocks, else it becomes the gap; a plain edit (words only, the same
  // kind of list) always keeps it.
  it(
    'changes only the edited block and, where they no longer part it, its separators',
    () => {
      const value = fc.oneof(
        { weight: 2, arbitrary: fc.tuple(fc.oneof(fc.string({ unit: 'grapheme', maxLength: 20 }), inline, pick('', '<br>', 'a\nb', '```')), fc.constant(false)) },
        { weight: 1, arbitrary: fc.tuple(fc.array(safeWord, { minLength: 1, maxLength: 4 }).map((w) => w.join(' ')), fc.constant(true)) },
      );
      fc.assert(
        fc.property(doc, fc.nat(), value, ({ text, expected, spans }, at, [v, plain]) => {
          const blocks = parseBlocks(text);
          fc.pre(blocks.length > 0);
          const k = at % blocks.length;
          const edited = patchBlock(blocks, blocks[k].id, editFor(blocks[k], v, plain));
          const [from, to] = spans[k];
          const before = expected.slice(0, k > 0 ? spans[k - 1][1] : from);
          const after = expected.slice(k + 1 < spans.length ? spans[k + 1][0] : to);
          const lefts = k > 0 ? [expected.slice(spans[k - 1][1], from), gapSeparator(blocks[k - 1])] : [''];
          const rights = k + 1 < spans.length ? [expected.slice(to, spans[k + 1][0]), gapSeparator(blocks[k])] : [''];
          const written = serializeBlocks(edited);
          const mid = serializeBlock(edited[k]);
          const allowed = plain
            ? [before + lefts[0] + mid + rights[0] + after]
            : lefts.flatMap((l) => rights.map((r) => before + l + mid + r + after));
          expect(allowed).toContain(written);
        }),
        params,
      );
    },
    timeout,
  );
});

describe('round trip of any text', () => {
  const fragment = fc.oneof(
    pick('', ' ', '\t', '\u3000', '#', '# ', '## h', '####### x', '#x', '- ', '- a', '* b', '+ c', '-a', '1. n', '0. z', '007. q'),
    pick('> ', '>q', '```', '```js', '  ```', ':::', '::: tip', '::: columns 1:2', '::: columns', '---', '***', '___', '- - -'),
    pick('![a](b)', '![a](b) c', '    code', '\tcode', '\u3000\u3000\u3000\u3000x', '\u200b', ' \u200b ', 'para', '中文', '😀'),
    pick('a  ', 'a\t\t', 'a\rb', '# a\rb', '- a\rb', '<br>', '&nbsp;', '\ufeff'),
    fc.string({ unit: 'binary', maxLength: 6 }),
  );
  const text = fc
    .array(fc.tuple(fc.array(fragment, { minLength: 1, maxLength: 3 }), pick('\n', '\n', '\n', '\r\n', '\r')), { maxLength: 24 })
    .map((lines) => lines.map(([parts, eol]) => parts.join('') + eol).join(''));

  // A CR right before a CR LF stays in its line (only the pair becomes LF), so
  // the written text holds a CR LF again and the next read makes that LF too:
  // such a text settles in two steps, every other text in one.
  it(
    'reaches a normal form that reads as the same blocks',
    () => {
      const withoutGap = (blocks: Block[]) => blocks.map(({ gap: _gap, ...rest }) => rest);
      fc.assert(
        fc.property(text, (t) => {
          const blocks = parseBlocks(t);
          const written = serializeBlocks(blocks);
          for (const block of blocks) expect(written).toContain(block.source!.text);
          if (t.includes('\r\r\n')) {
            const settled = serializeBlocks(parseBlocks(written));
            expect(serializeBlocks(parseBlocks(settled))).toBe(settled);
            return;
          }
          expect(written.includes('\r\n')).toBe(false);
          const again = parseBlocks(written);
          expect(serializeBlocks(again)).toBe(written);
          expect(withoutGap(again)).toEqual(withoutGap(blocks));
        }),
        params,
      );
    },
    timeout,
  );
});
