import { describe, expect, it } from 'vitest';
import { addDetailHistory, nextDetailId, normalizeDetailHistory, relativeAgeText, storedDetailHistory, type DetailHistoryEntry } from './detailHistory';
import { normalizeProductDetail } from './productDetail';

function entry(n: number, sentence = `句子 ${n}`): DetailHistoryEntry {
  return { id: `detail-${n}`, sentence, detail: normalizeProductDetail({ title: `商品 ${n}` }), at: 1000 + n };
}

describe('addDetailHistory', () => {
  const three = [entry(3), entry(2), entry(1)];

  it('a blank sentence gives an equal copy and no entry', () => {
    const out = addDetailHistory(three, ' \u3000\n', { title: 'x' }, 5);
    expect(out.entry).toBeNull();
    expect(out.entries).toEqual(three);
    expect(out.entries).not.toBe(three);
    expect(addDetailHistory(three, 42, {}, 5).entry).toBeNull();
  });

  it('the sentence of the third entry moves to the top under a new id, with the new detail', () => {
    const out = addDetailHistory(three, '  句子 1 ', { title: '新' }, 99);
    expect(out.entry).toEqual({ id: 'detail-4', sentence: '句子 1', detail: normalizeProductDetail({ title: '新' }), at: 99 });
    expect(out.entries.map((e) => e.id)).toEqual(['detail-4', 'detail-3', 'detail-2']);
  });

  it('the id is taken before the entry it replaces goes: replacing the largest still counts past it', () => {
    const out = addDetailHistory([entry(7, '同一句'), entry(2)], '同一句', {}, 1);
    expect(out.entries.map((e) => e.id)).toEqual(['detail-8', 'detail-2']);
  });

  it('at 20 entries a new sentence drops the oldest', () => {
    const twenty = Array.from({ length: 20 }, (_, i) => entry(20 - i));
    const out = addDetailHistory(twenty, '新的一句', {}, 1);
    expect(out.entries).toHaveLength(20);
    expect(out.entries[0].id).toBe('detail-21');
    expect(out.entries.at(-1)!.id).toBe('detail-2');
  });

  it('sentences are cut to 200 units without splitting a pair', () => {
    const out = addDetailHistory([], 'a'.repeat(199) + '😀', {}, 1);
    expect(out.entry!.sentence).toBe('a'.repeat(199));
  });
});

describe('nextDetailId', () => {
  it.each([
    [[], 'detail-1'],
    [['detail-3', 'detail-x', 'image-9', 'detail-'], 'detail-4'],
    [['detail-007'], 'detail-8'],
    [['detail-99999999999999999999', 'detail-2'], 'detail-3'],
    [[`detail-${Number.MAX_SAFE_INTEGER}`, 'detail-1'], 'detail-2'],
  ])('%j → %s', (ids, expected) => {
    expect(nextDetailId(ids.map((id) => ({ id })))).toBe(expected);
  });
});

describe('normalizeDetailHistory', () => {
  it.each([null, undefined, {}, 'x', 3])('%j reads as empty', (raw) => {
    expect(normalizeDetailHistory(raw)).toEqual([]);
  });

  it('skips bad elements one by one and keeps the first of a repeated id', () => {
    const raw = [
      null,
      'text',
      { id: '  ', detail: {} },
      { id: 'detail-1', detail: 'not a record' },
      { id: ' detail-1 ', sentence: '  一 ', detail: { title: '甲' }, at: 5 },
      { id: 'detail-1', sentence: '重复', detail: {}, at: 6 },
      { id: 'detail-2', sentence: 7, detail: [], at: '8' },
      { id: 'detail-3', detail: {}, at: Number.NaN },
    ];
    const out = normalizeDetailHistory(raw);
    expect(out.map((e) => [e.id, e.sentence, e.at])).toEqual([
      ['detail-1', '一', 5],
      ['detail-2', '', 0],
      ['detail-3', '', 0],
    ]);
    expect(out[0].detail.title).toBe('甲');
    expect(out[1].detail).toEqual(normalizeProductDetail({}));
  });

  it('keeps at most 20 and stores the keys in their fixed order', () => {
    const raw = Array.from({ length: 25 }, (_, i) => ({ at: i, detail: { link: '', title: 't' }, sentence: 's', id: `detail-${i}` }));
    const out = normalizeDetailHistory(raw);
    expect(out).toHaveLength(20);
    const text = JSON.stringify(storedDetailHistory(out));
    expect(text.startsWith('[{"id":"detail-0","sentence":"s","detail":{"title":"t","price":"价格待填","description":')).toBe(true);
    expect(text).toContain('"imageSrc":"","imageAlt":"t","link":""},"at":0}');
  });
});

describe('relativeAgeText', () => {
  const now = 10_000_000_000;
  it.each([
    [now - 59_999, '刚刚'],
    [now - 60_000, '1 分钟前'],
    [now - 3_599_999, '59 分钟前'],
    [now - 3_600_000, '1 小时前'],
    [now - 86_399_999, '23 小时前'],
    [now - 86_400_000, '1 天前'],
    [now + 5_000_000, '刚刚'],
    [0, ''],
    [-1, ''],
    [Number.NaN, ''],
    [Number.POSITIVE_INFINITY, ''],
  ])('%d → %j', (time, expected) => {
    expect(relativeAgeText(time, now)).toBe(expected);
  });
});
