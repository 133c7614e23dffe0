import { describe, expect, it } from 'vitest';
import { renderMarkdown } from './renderer';
import { defaultPlatformId, getPlatformAdapter, listPlatformAdapters, makePlatformAdapter, platformAdapters } from './platforms';

// id, maxChars, codeWrap, delivery, maxContentWidth
const profiles: ReadonlyArray<[string, number | null, boolean, 'html' | 'markdown', number]> = [
  ['weixin', 20000, true, 'html', 677],
  ['zhihu', 10000, true, 'html', 720],
  ['juejin', 100000, false, 'markdown', 720],
  ['baijiahao', null, true, 'html', 677],
  ['sohu', null, true, 'html', 677],
  ['weibo', null, true, 'html', 677],
  ['bilibili', null, true, 'html', 677],
  ['woshipm', null, true, 'html', 677],
  ['eastmoney', null, true, 'html', 677],
  ['douban', null, true, 'html', 677],
  ['xueqiu', null, true, 'html', 677],
  ['toutiao', null, true, 'html', 677],
  ['csdn', null, true, 'markdown', 860],
  ['cnblogs', null, true, 'markdown', 860],
  ['51cto', null, true, 'markdown', 860],
  ['oschina', null, true, 'markdown', 860],
  ['segmentfault', null, true, 'markdown', 782],
  ['imooc', null, true, 'markdown', 860],
  ['yuque', null, true, 'markdown', 860],
  ['jianshu', null, true, 'markdown', 820],
  ['medium', null, true, 'markdown', 700],
  ['generic', null, true, 'html', 720],
];

const sample = renderMarkdown('para `x`\n\n---\n\n```js\nconst a = 1;\n```\n');

describe('registry', () => {
  it('holds the 22 profiles in order', () => {
    expect(listPlatformAdapters().map((a) => a.def.id)).toEqual(profiles.map(([id]) => id));
    expect([...platformAdapters.keys()]).toEqual(profiles.map(([id]) => id));
  });

  it('hands out a new list of the shared adapters', () => {
    const first = listPlatformAdapters();
    first.pop();
    expect(listPlatformAdapters()).toHaveLength(22);
    expect(listPlatformAdapters()[0]).toBe(getPlatformAdapter('weixin'));
  });

  it.each(profiles)('%s: limit %s, codeWrap %s, delivery %s, width %i', (id, maxChars, codeWrap, delivery, width) => {
    const adapter = getPlatformAdapter(id);
    expect(adapter.def).toMatchObject({ id, maxChars, codeWrap, delivery, keepHr: true, maxContentWidth: width });
    const html = adapter.adapt(sample);
    expect(html).toContain('<hr style=');
    expect(html).toContain('<code>x</code>');
    // the profile's code switch decides whether code blocks scroll or wrap
    expect(html.includes('overflow-x: auto;')).toBe(codeWrap);
    expect(html.includes('white-space: pre-wrap;')).toBe(!codeWrap);
  });

  it.each(['', 'unknown', 'WEIXIN', ' weixin', '__proto__', 'constructor', 'toString', null, undefined])(
    'resolves %j to weixin',
    (id) => {
      const adapter = getPlatformAdapter(id);
      expect(adapter).toBe(getPlatformAdapter(defaultPlatformId));
      expect(adapter.def.name).toBe('微信公众号');
      expect(adapter.def.maxChars).toBe(20000);
    },
  );

  it('freezes profiles', () => {
    expect(Object.isFrozen(getPlatformAdapter('zhihu').def)).toBe(true);
  });
});

describe('makePlatformAdapter', () => {
  const base = { id: 'x', name: 'X', maxContentWidth: 600, keepHr: false, codeWrap: true, maxChars: null };

  it.each([
    [undefined, 'html'],
    ['markdown', 'markdown'],
    ['html', 'html'],
  ] as const)('delivery %j becomes %j', (delivery, expected) => {
    expect(makePlatformAdapter({ ...base, delivery }).def.delivery).toBe(expected);
  });

  it('gives a plain adapter whose switches drive the conversion', () => {
    const adapter = makePlatformAdapter(base);
    expect(adapter.extraStyles()).toEqual({});
    expect(adapter.dropTags()).toEqual([]);
    expect(adapter.postProcess('<b>x</b>')).toBe('<b>x</b>');
    expect(adapter.adapt('<p>a</p><hr><HR class="x"/><p>b</p>')).toBe(
      '<section style="margin: 0 0 1em;">a</section><section style="margin: 0 0 1em;">b</section>',
    );
  });
});
