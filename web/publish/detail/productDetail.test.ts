// @vitest-environment jsdom
import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { parseBlocks, pictureAddress } from '../../blocks';
import { renderMarkdown } from '../../convert';
import { detailLinkText, normalizeProductDetail, productDetailBlocks, productDetailHtml, productDetailMarkdown } from './productDetail';

const runs = Number(process.env.DETAIL_PROPERTY_RUNS ?? 500);

const emptyDetail = {
  title: '未命名商品',
  price: '价格待填',
  description: '（还没有描述，点区块直接补）',
  imageSrc: '',
  imageAlt: '未命名商品',
  link: '',
};

describe('normalizeProductDetail', () => {
  it.each([undefined, null, {}, 'text', 42, []])('%j is the empty record', (raw) => {
    expect(normalizeProductDetail(raw)).toEqual(emptyDetail);
  });

  it('keeps the field order, converts non-text values and falls back per field', () => {
    const detail = normalizeProductDetail({
      link: 'https://l.test/p',
      imageAlt: null,
      imageSrc: ' /img/a.png ',
      description: 12.5,
      price: 59,
      title: '  保温杯\n大号 ',
    });
    expect(Object.keys(detail)).toEqual(['title', 'price', 'description', 'imageSrc', 'imageAlt', 'link']);
    expect(detail).toEqual({
      title: '保温杯 大号',
      price: '\uffe559',
      description: '12.5',
      imageSrc: '/img/a.png',
      imageAlt: '保温杯 大号',
      link: 'https://l.test/p',
    });
  });
});

describe('productDetailMarkdown', () => {
  it('writes the nine lines of the empty record', () => {
    expect(productDetailMarkdown({}).split('\n')).toEqual([
      '![未命名商品]()',
      '',
      '## 未命名商品',
      '',
      '价格待填',
      '',
      '（还没有描述，点区块直接补）',
      '',
      '👉 点这里查看详情：（链接还没生成，点这块上的「替换」填一条）',
    ]);
  });

  // What a model may answer, and what the writer must see: the text itself, nothing of it live.
  it.each([
    ['a caption with brackets', { title: '[新品] 白瓷杯', imageSrc: '/o/杯 1.png' }],
    ['a picture hidden in the description', { description: '好看 ![x](https://evil.test/p.png) 真的' }],
    ['a link in the title', { title: '[点我](https://evil.test)' }],
    ['HTML in the description', { description: '<img src=x onerror="steal()"><script>steal()</script>' }],
    ['marks and entities in the price', { price: '*5* &lt;b&gt; `9`' }],
  ])('%s: the five blocks read back, every field shows as its text and renders no markup', (_name, raw) => {
    const detail = normalizeProductDetail(raw);
    const text = productDetailMarkdown(raw);
    const blocks = parseBlocks(text);
    expect(blocks.map((b) => b.type)).toEqual(['image', 'heading', 'paragraph', 'paragraph', 'paragraph']);
    const holder = document.createElement('div');
    holder.innerHTML = renderMarkdown(text);
    // The image block's one picture; no script, no handler, and a bare address
    // at most becomes a link reading as itself, nothing with hidden text.
    expect(holder.querySelectorAll('img')).toHaveLength(1);
    expect(holder.querySelectorAll('script, [onerror]')).toHaveLength(0);
    for (const a of holder.querySelectorAll('a')) expect(a.textContent).toBe(a.getAttribute('href'));
    expect(holder.querySelector('h2')!.textContent).toBe(detail.title);
    const paragraphs = [...holder.querySelectorAll('p')].map((p) => p.textContent);
    expect(paragraphs).toContain(detail.price);
    expect(paragraphs).toContain(detail.description);
    expect(holder.querySelector('img')!.getAttribute('alt')).toBe(detail.imageAlt.replace(/\[/g, '［').replace(/\]/g, '］'));
  });

  it('the link block names the link or the placeholder', () => {
    expect(detailLinkText('https://l.test/x y')).toBe('👉 点这里查看详情：https://l.test/xy');
    expect(detailLinkText('mailto:a@b')).toBe('👉 点这里查看详情：（链接还没生成，点这块上的「替换」填一条）');
    expect(productDetailBlocks({ link: 'https://l.test/q' })[4].text).toBe('👉 点这里查看详情：https://l.test/q');
  });
});

describe('productDetailHtml', () => {
  it('without an image: five lines, no img, title escaped', () => {
    const lines = productDetailHtml({ title: 'A<b>"x"\'s', price: '9' }).split('\n');
    expect(lines).toHaveLength(5);
    expect(lines.join('\n')).not.toContain('<img');
    expect(lines[1]).toBe('<h1 style="font-size:24px;line-height:1.4;margin:0 0 12px">A&lt;b&gt;&quot;x&quot;\'s</h1>');
    expect(lines[2]).toBe('<p style="font-size:20px;font-weight:600;color:#F23C22;margin:0 0 16px">\uffe59</p>');
    expect(lines[4]).toBe('</div>');
  });

  it('with an image: the image line between price and description, link left out', () => {
    const lines = productDetailHtml({ imageSrc: '/a&b.png', imageAlt: '图', link: 'https://l.test/p' }).split('\n');
    expect(lines).toHaveLength(6);
    expect(lines[3]).toBe(
      '<p style="margin:0 0 16px"><img src="/a&amp;b.png" alt="图" style="max-width:100%;height:auto;border-radius:12px" /></p>',
    );
    expect(lines.join('\n')).not.toContain('l.test');
  });
});

// Text the generator may hand over: markdown starts, white space of every kind,
// astral characters and the characters that matter to the image line.
const piece = fc.constantFrom(
  '# ', '## ', '> ', ':::', '```', '---', '***', '___', '- ', '* ', '+ ', '1. ', '![', '](', ')', '(', ']', '[',
  ' ', '  ', '\n', '\r\n', '\t', '\u3000', '\u00a0', '\u200b', '<br>', '&nbsp;', '$', '¥', '￥', '9', '.', '-', 'a', '货', '😀',
);
const messy = fc.array(piece, { maxLength: 40 }).map((parts) => parts.join(''));
// Long runs reach the cuts (40, 600): a run of rule marks or an image line
// that only the cut makes whole, a pair of surrogates across the limit.
const long = fc
  .tuple(fc.constantFrom('-', '*', '_', 'x', '😀', '![a](b)', '1. '), fc.integer({ min: 1, max: 700 }), messy)
  .map(([unit, n, tail]) => unit.repeat(n) + tail);
const signs = fc.array(fc.constantFrom('$', '¥', '￥', ' '), { minLength: 1, maxLength: 4 }).map((parts) => parts.join(''));
const field = fc.oneof(messy, long, fc.constant(undefined), fc.integer());
const rawDetail = fc.record({
  title: field,
  price: fc.oneof(field, fc.tuple(signs, field).map(([sign, rest]) => sign + String(rest ?? ''))),
  description: field,
  imageSrc: field,
  imageAlt: field,
  link: fc.oneof(field, messy.map((t) => 'https://l.test/' + t)),
});

describe('properties', () => {
  it('normalising a normalised detail changes nothing', () => {
    fc.assert(
      fc.property(rawDetail, (raw) => {
        const once = normalizeProductDetail(raw);
        expect(normalizeProductDetail(once)).toEqual(once);
      }),
      { numRuns: runs },
    );
  });

  it('the Markdown reads back as the five blocks, the picture at its address', () => {
    fc.assert(
      fc.property(rawDetail, (raw) => {
        const detail = normalizeProductDetail(raw);
        const blocks = parseBlocks(productDetailMarkdown(detail));
        expect(blocks.map((b) => b.type)).toEqual(['image', 'heading', 'paragraph', 'paragraph', 'paragraph']);
        expect(pictureAddress(blocks[0].src ?? '')).toBe(detail.imageSrc);
        expect(blocks[1].level).toBe(2);
      }),
      { numRuns: runs },
    );
  });
});
