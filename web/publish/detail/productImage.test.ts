import { describe, expect, it } from 'vitest';
import { parseBlocks } from '../../blocks';
import { firstEmptyImageBlock, productImagePrompt } from './productImage';
import { normalizeProductDetail } from './productDetail';

const style = '，干净背景、主体居中、柔和布光、真实质感、不要文字与水印';

describe('productImagePrompt', () => {
  it.each([
    ['80 units whole', { title: '灯', imageAlt: '', description: '亮'.repeat(80) }, '商品图：灯。' + '亮'.repeat(80) + style],
    ['81 units cut to 80 and "…"', { title: '灯', imageAlt: '', description: '亮'.repeat(81) }, '商品图：灯。' + '亮'.repeat(80) + '…' + style],
    ['a pair at the cut stays whole or goes', { title: '灯', imageAlt: '', description: '亮'.repeat(79) + '😀x' }, '商品图：灯。' + '亮'.repeat(79) + '…' + style],
    ['white space runs collapse', { title: ' 灯 ', imageAlt: '', description: ' a\n\u3000 b ' }, '商品图：灯。a b' + style],
    ['no title: the caption', { title: ' ', imageAlt: ' 台灯 ', description: '' }, '商品图：台灯' + style],
    ['neither: the fallback', { title: '', imageAlt: '', description: '' }, '商品图：商品主图' + style],
  ])('%s', (_, detail, expected) => {
    expect(productImagePrompt(detail)).toBe(expected);
  });

  it('a normalised detail without a description brings its placeholder', () => {
    expect(productImagePrompt(normalizeProductDetail({ title: '杯' }))).toBe('商品图：杯。（还没有描述，点区块直接补）' + style);
  });
});

describe('firstEmptyImageBlock', () => {
  it('takes the first image without an address, in document order; blank counts as empty', () => {
    const blocks = parseBlocks('![a](/a.png)\n\n段落\n\n![b]( )\n\n![c]()');
    expect(firstEmptyImageBlock(blocks)?.alt).toBe('b');
    expect(firstEmptyImageBlock(parseBlocks('![a](/a.png)\n\n段落'))).toBeUndefined();
    expect(firstEmptyImageBlock([])).toBeUndefined();
  });
});
