// How a model's reply becomes a product detail: the object found in it, the
// field names tried, the failures with their excerpt.
import { describe, expect, it } from 'vitest';
import {
  balancedObjectAt,
  detailMessages,
  detailSystemPrompt,
  extractJsonObject,
  parseDetailReply,
  pickField,
  replyExcerpt,
} from './detailReply';
import { formatByteSize } from './byteSize';

describe('extractJsonObject', () => {
  it.each([
    ['the whole reply', '{"title":"杯子","description":"好用"}', { title: '杯子', description: '好用' }],
    ['fenced json with prose around it', '好的，结果如下：\n```json\n{"title":"杯"}\n```\n希望有用 {"title":"外面"}', { title: '杯' }],
    ['a fenced body that is not JSON but holds an object', '```\n结果是 {"title":"里面"} 就这样\n```\n{"title":"外面"}', { title: '里面' }],
    ['prose then an object', '这是详情：{"title":"皂","n":1} 以上。', { title: '皂', n: 1 }],
    ['braces and escaped quotes in strings', '看：{"title":"a}b{c","description":"他说\\"}\\"好"} 完', { title: 'a}b{c', description: '他说"}"好' }],
    ['an array of objects gives its first object', '[{"title":"一"},{"title":"二"}]', { title: '一' }],
    ['nested objects stay whole', 'x {"data":{"name":"n"},"k":2} y', { data: { name: 'n' }, k: 2 }],
  ])('%s', (_, reply, expected) => {
    expect(extractJsonObject(reply)).toEqual(expected);
  });

  it.each([
    ['empty', '   '],
    ['no brace', '抱歉，我不能回答'],
    ['an unclosed brace', '结果：{"title":"杯子", "description":"好'],
    ['an object only outside the fenced block', '```\n没有对象\n```\n{"title":"外面"}'],
    ['a JSON text that is not an object', '"只是文字"'],
    ['balanced but not JSON', "{title: '杯子'}"],
  ])('%s gives null', (_, reply) => {
    expect(extractJsonObject(reply)).toBeNull();
  });

  it('balancedObjectAt ignores brackets and single quotes, and ends at the closing brace', () => {
    const text = `ab{"x":['}'],"y":{"z":"}"}}tail}`;
    // The "}" between single quotes closes the object: quotes of that kind mean nothing.
    expect(balancedObjectAt(text, 2)).toBe(`{"x":['}`);
    const clean = 'x{"a":{"b":"\\\\"}}y';
    expect(balancedObjectAt(clean, 1)).toBe('{"a":{"b":"\\\\"}}');
    expect(balancedObjectAt('{"a":"}', 0)).toBeNull();
  });
});

describe('pickField', () => {
  it.each([
    ['a text', { price: '59 元' }, '59 元'],
    ['a text kept untrimmed', { price: ' 59 ' }, ' 59 '],
    ['a number as its shortest decimal text', { price: 59 }, '59'],
    ['a fraction', { price: 12.5 }, '12.5'],
    ['blank text passes to the next key', { price: '  ', 价格: '39' }, '39'],
    ['a boolean passes', { price: true, 价格: '39' }, '39'],
    ['an object passes', { price: { v: 1 }, 售价: 9 }, '9'],
    ['NaN and Infinity pass', { price: Number.NaN, 价格: Number.POSITIVE_INFINITY }, ''],
    ['nothing usable', {}, ''],
  ])('%s', (_, source, expected) => {
    expect(pickField(source, ['price', '价格', '售价'])).toBe(expected);
  });
});

describe('parseDetailReply', () => {
  it('reads the five keys of the instruction, normalised', () => {
    const reply = JSON.stringify({ title: '白瓷马克杯', price: '59', description: '350ml，带木盖。', image: '', imageAlt: '白瓷杯，木桌' });
    expect(parseDetailReply(reply)).toEqual({
      ok: true,
      detail: { title: '白瓷马克杯', price: '￥59', description: '350ml，带木盖。', imageSrc: '', imageAlt: '白瓷杯，木桌', link: '' },
    });
  });

  it.each([
    ['"data" unwrapped one level', { data: { name: '内层', 卖点: '好' }, title: '外层' }, { title: '内层', description: '好' }],
    ['"product" after an array under "data"', { data: [1], product: { 标题: '商品' } }, { title: '商品' }],
    ['aliases and a number price', { 商品名: '皂', 售价: 39, 简介: '手工', 图片地址: '/a.png', 图注: '一块皂' }, { title: '皂', price: '￥39', description: '手工', imageSrc: '/a.png', imageAlt: '一块皂' }],
    ['a blank title with a description uses the default title', { title: '  ', description: '只有描述' }, { title: '未命名商品', description: '只有描述' }],
  ])('%s', (_, object, fields) => {
    const result = parseDetailReply(JSON.stringify(object));
    expect(result.ok).toBe(true);
    if (result.ok) expect(result.detail).toMatchObject(fields);
  });

  it('markup in the reply stays text: a heading mark is defused, an address with ")" dropped', () => {
    const result = parseDetailReply(JSON.stringify({ title: '# 标题', description: '<img src=x onerror=alert(1)>', image: 'a.png) ![x](y' }));
    expect(result.ok && result.detail).toMatchObject({ title: '\u200b# 标题', imageSrc: '' });
  });

  it.each([
    ['no object', '就是一段话', 'AI 没按格式回 JSON，没法自动拆块。原话：就是一段话'],
    ['an unclosed brace', '{"title":"杯子"', 'AI 没按格式回 JSON，没法自动拆块。原话：{"title":"杯子"'],
    ['"items" holding an array is kept', '{"items":[{"title":"杯子"}]}', 'AI 回的内容里找不到标题和描述。原话：{"items":[{"title":"杯子"}]}'],
    ['neither title nor description', '{"price":"9"}', 'AI 回的内容里找不到标题和描述。原话：{"price":"9"}'],
  ])('%s fails', (_, reply, message) => {
    expect(parseDetailReply(reply)).toEqual({ ok: false, message });
  });

  it('the excerpt is one line of at most 120 code units, "…" after a cut', () => {
    expect(replyExcerpt('  a\n\n b\t c  ')).toBe('a b c');
    expect(replyExcerpt('字'.repeat(120))).toBe('字'.repeat(120));
    expect(replyExcerpt('字'.repeat(121))).toBe('字'.repeat(120) + '…');
    const failed = parseDetailReply('不是 JSON '.repeat(30));
    expect(!failed.ok && failed.message.endsWith('…')).toBe(true);
  });
});

it('the request: the instruction as ten lines, then the trimmed sentence', () => {
  const lines = detailSystemPrompt.split('\n');
  expect(lines).toHaveLength(10);
  expect(lines[2]).toBe('{"title":"商品标题","price":"价格","description":"商品描述","image":"","imageAlt":"画面描述"}');
  expect(detailMessages('  杯子 59  ')).toEqual([
    { role: 'system', content: detailSystemPrompt },
    { role: 'user', content: '一句话描述：杯子 59' },
  ]);
});

it.each([
  [0, '0 B'],
  [1023, '1023 B'],
  [1024, '1 KB'],
  [1536, '2 KB'],
  [1_048_575, '1024 KB'],
  [1_048_576, '1.0 MB'],
  [1_572_864, '1.5 MB'],
  [5_000_000_000, '4768.4 MB'],
])('formatByteSize(%d) is %s', (bytes, text) => {
  expect(formatByteSize(bytes)).toBe(text);
});
