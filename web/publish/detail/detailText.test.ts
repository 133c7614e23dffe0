import { describe, expect, it } from 'vitest';
import {
  markdownConstructStart,
  normalizeDetailLink,
  normalizeDetailText,
  normalizeImageSrc,
  normalizePrice,
} from './detailText';

const ZW = '\u200b';
const Y = '\uffe5';

describe('markdownConstructStart', () => {
  it.each([
    ['# 标题', true],
    ['###### 六级', true],
    ['####### 七个', false],
    ['#标签', false],
    ['> 引用', true],
    ['::: tip', true],
    ['```js', true],
    ['---', true],
    ['***', true],
    ['___', true],
    ['--', false],
    ['-- -', false],
    ['--- x', false],
    ['- 项', true],
    ['* 项', true],
    ['+ 项', true],
    ['-5 度', false],
    ['1. 第一步', true],
    ['12. 第十二', true],
    ['1.5 升', false],
    ['1.', false],
    ['![图](a.png)', true],
    ['![图](a.png) 后面', false],
    ['![图]图](a.png)', false],
    ['普通一句', false],
    ['$ 9', false],
  ])('%j → %s', (text, construct) => {
    expect(markdownConstructStart.test(text)).toBe(construct);
  });
});

describe('normalizeDetailText', () => {
  it.each([
    ['  大号\n保温杯 \t 500ml  ', 40, '大号 保温杯 500ml'],
    ['1. 第一步', 600, ZW + '1. 第一步'],
    ['#话题', 40, '#话题'],
    ['3.5 寸', 40, '3.5 寸'],
    ['-----', 40, ZW + '-----'],
    ['\u3000\u00a0', 40, ''],
    ['a'.repeat(45), 40, 'a'.repeat(40)],
    ['# ' + 'a'.repeat(43), 40, ZW + '# ' + 'a'.repeat(37)],
    // The cut turns these into a rule and a lone image: guarded all the same.
    ['-'.repeat(40) + ' 续', 40, ZW + '-'.repeat(39)],
    ['![a](b) 尾巴', 7, ZW + '![a](b'],
    ['![a](b)' + 'c'.repeat(40), 7, ZW + '![a](b'],
    // The cut keeps a pair whole and takes the white space it leaves at the end.
    ['a'.repeat(39) + '😀', 40, 'a'.repeat(39)],
    ['a'.repeat(38) + ' 😀', 40, 'a'.repeat(38)],
  ])('%j cut to %i', (text, max, expected) => {
    expect(normalizeDetailText(text, max)).toBe(expected);
  });

  it('never splits a surrogate pair at the limits the model uses', () => {
    for (const max of [20, 40, 80, 600]) {
      const text = 'x'.repeat(max - 1) + '😀😀';
      const out = normalizeDetailText(text, max);
      expect(out).toBe('x'.repeat(max - 1));
      expect(/[\ud800-\udbff]$/.test(out)).toBe(false);
    }
  });
});

describe('normalizePrice', () => {
  it.each([
    ['59 元', Y + '59 元'],
    [Y + '129', Y + '129'],
    ['99 起', Y + '99 起'],
    ['$99', Y + '99'],
    ['\u00a5 88', Y + '88'],
    [Y + '  66', Y + '66'],
    ['面议', '面议'],
    ['', ''],
    [Y, ''],
    ['- 5', ZW + '- 5'],
    ['1. 5', ZW + '1. 5'],
    // A sign in front of a construct: the construct is guarded, not left bare.
    ['$- 5', ZW + '- 5'],
    ['$$5', Y + '5'],
    ['￥ ¥ 7', Y + '7'],
  ])('%j → %j', (text, expected) => {
    expect(normalizePrice(text)).toBe(expected);
  });

  it('is idempotent for a 20-digit price, whose stored form is 21 units long', () => {
    const digits = '1'.repeat(25);
    const once = normalizePrice(digits);
    expect(once).toBe(Y + '1'.repeat(20));
    expect(once.length).toBe(21);
    expect(normalizePrice(once)).toBe(once);
    expect(normalizePrice(Y + '2'.repeat(20) + '3')).toBe(Y + '2'.repeat(20));
  });
});

describe('normalizeImageSrc', () => {
  it.each([
    ['  C:\\图 片\\a.png  ', 'C:\\图 片\\a.png'],
    ['/home/w/a (1).png', ''],
    ['/a\nb.png', ''],
    ['/a\rb.png', ''],
    ['   ', ''],
    ['data:image/png;base64,AAAA', 'data:image/png;base64,AAAA'],
    ['https://x.test/a.png', 'https://x.test/a.png'],
  ])('%j → %j', (text, expected) => {
    expect(normalizeImageSrc(text)).toBe(expected);
  });
});

describe('normalizeDetailLink', () => {
  it.each([
    ['https://l.test/a b', 'https://l.test/ab'],
    [' HTTPS://L.TEST/x ', 'HTTPS://L.TEST/x'],
    ['http://l.test/\u3000y', 'http://l.test/y'],
    ['l.test/a', ''],
    ['ftp://l.test/a', ''],
    ['javascript:alert(1)', ''],
    ['https://l.test/a)b', ''],
    ['', ''],
  ])('%j → %j', (text, expected) => {
    expect(normalizeDetailLink(text)).toBe(expected);
  });
});
