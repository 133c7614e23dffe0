// The 22 platform profiles, one row each (name, content width, character limit, code wrapping, whether the platform
// takes inline-styled HTML or the Markdown itself), and the few platforms with styles of their own. Every platform
// converts through the same steps (adapt.ts); a platform differs only in its answers to the questions of
// platformProfile.ts.
import { adaptHtml } from './adapt';
import type { PlatformProfile, PlatformProfileInput, PlatformRules } from './platformProfile';

export type { PlatformProfile, PlatformProfileInput } from './platformProfile';

/** Stateless: one shared instance per platform serves every caller. */
export class PlatformAdapter implements PlatformRules {
  readonly def: PlatformProfile;

  constructor(def: PlatformProfileInput) {
    this.def = Object.freeze({ ...def, delivery: def.delivery ?? 'html' });
  }

  /** Each entry replaces the base style of its tag whole. */
  extraStyles(): Readonly<Record<string, string>> {
    return {};
  }

  dropTags(): readonly string[] {
    return [];
  }

  postProcess(html: string): string {
    return html;
  }

  /** Not a hook: every platform converts through the same steps. */
  adapt(html: string, highlightThemeId?: string): string {
    return adaptHtml(html, this, highlightThemeId);
  }
}

const WEIXIN_STYLES: Readonly<Record<string, string>> = Object.freeze({
  pre: 'margin: 1.2em 0; padding: 1em; background: #f6f8fa; border-radius: 6px; overflow-x: auto; font-size: 0.9em; line-height: 1.5;',
  p: 'margin: 0 0 1em; font-size: 16px; line-height: 1.75; color: #3f3f3f; letter-spacing: 0.05em;',
  h2: 'margin: 1.8em 0 1em; font-size: 1.5em; font-weight: 700; line-height: 1.4; border-left: 4px solid #07c160; padding-left: 10px;',
  h3: 'margin: 1.6em 0 0.8em; font-size: 1.3em; font-weight: 700; line-height: 1.45; border-left: 4px solid #07c160; padding-left: 10px;',
  table: 'width: 100%; margin: 1.2em 0; border-collapse: collapse; table-layout: fixed;',
  th: 'border: 1px solid #d0d7de; padding: 0.5em 0.75em; background: #f6f8fa; font-weight: 700; word-break: break-word;',
  td: 'border: 1px solid #d0d7de; padding: 0.5em 0.75em; word-break: break-word;',
});

const ZHIHU_STYLES: Readonly<Record<string, string>> = Object.freeze({
  p: 'margin: 0 0 1em; font-size: 16px; line-height: 1.8; color: #1f2329;',
  h2: 'margin: 1.8em 0 1em; font-size: 1.45em; font-weight: 600; line-height: 1.4;',
});

const JUEJIN_STYLES: Readonly<Record<string, string>> = Object.freeze({
  p: 'margin: 0 0 1em; font-size: 16px; line-height: 1.75; color: #1d2129;',
  pre: 'margin: 1.2em 0; padding: 1em; background: #f7f8fa; border-radius: 8px; font-size: 0.88em; line-height: 1.6; overflow-wrap: anywhere; white-space: pre-wrap;',
});

export class WeixinAdapter extends PlatformAdapter {
  override extraStyles(): Readonly<Record<string, string>> {
    return WEIXIN_STYLES;
  }
}

export class ZhihuAdapter extends PlatformAdapter {
  override extraStyles(): Readonly<Record<string, string>> {
    return ZHIHU_STYLES;
  }

  /** Recolours the quote bar; plain text that reads exactly the same is recoloured too. */
  override postProcess(html: string): string {
    return html.split('border-left: 4px solid #d0d7de;').join('border-left: 4px solid #0084ff;');
  }
}

export class JuejinAdapter extends PlatformAdapter {
  override extraStyles(): Readonly<Record<string, string>> {
    return JUEJIN_STYLES;
  }
}

export class GenericAdapter extends PlatformAdapter {}

export function makePlatformAdapter(profile: PlatformProfileInput): PlatformAdapter {
  return new PlatformAdapter(profile);
}

export const defaultPlatformId = 'weixin';

type Row = [id: string, name: string, width: number, maxChars: number | null, codeWrap: boolean, delivery: 'html' | 'markdown'];

function profile([id, name, maxContentWidth, maxChars, codeWrap, delivery]: Row): PlatformProfile {
  return { id, name, maxContentWidth, keepHr: true, codeWrap, maxChars, delivery };
}

/** Registry order is also the order of the platform picker within each delivery section. */
export const platformAdapters: ReadonlyMap<string, PlatformAdapter> = new Map(
  [
    new WeixinAdapter(profile(['weixin', '微信公众号', 677, 20000, true, 'html'])),
    new ZhihuAdapter(profile(['zhihu', '知乎', 720, 10000, true, 'html'])),
    new JuejinAdapter(profile(['juejin', '掘金', 720, 100000, false, 'markdown'])),
    ...(
      [
        ['baijiahao', '百家号', 677, null, true, 'html'],
        ['sohu', '搜狐号', 677, null, true, 'html'],
        ['weibo', '微博头条文章', 677, null, true, 'html'],
        ['bilibili', '哔哩哔哩专栏', 677, null, true, 'html'],
        ['woshipm', '人人都是产品经理', 677, null, true, 'html'],
        ['eastmoney', '东方财富', 677, null, true, 'html'],
        ['douban', '豆瓣', 677, null, true, 'html'],
        ['xueqiu', '雪球', 677, null, true, 'html'],
        ['toutiao', '头条号', 677, null, true, 'html'],
        ['csdn', 'CSDN', 860, null, true, 'markdown'],
        ['cnblogs', '博客园', 860, null, true, 'markdown'],
        ['51cto', '51CTO', 860, null, true, 'markdown'],
        ['oschina', '开源中国', 860, null, true, 'markdown'],
        ['segmentfault', 'SegmentFault', 782, null, true, 'markdown'],
        ['imooc', '慕课手记', 860, null, true, 'markdown'],
        ['yuque', '语雀', 860, null, true, 'markdown'],
        ['jianshu', '简书', 820, null, true, 'markdown'],
        ['medium', 'Medium', 700, null, true, 'markdown'],
      ] satisfies Row[]
    ).map((row) => makePlatformAdapter(profile(row))),
    new GenericAdapter(profile(['generic', '通用（通用富文本）', 720, null, true, 'html'])),
  ].map((adapter) => [adapter.def.id, adapter] as const),
);

export function listPlatformAdapters(): PlatformAdapter[] {
  return [...platformAdapters.values()];
}

/** Any id outside the registry (empty, or stored by another version) resolves to weixin. */
export function getPlatformAdapter(id: string | null | undefined): PlatformAdapter {
  return (typeof id === 'string' ? platformAdapters.get(id) : undefined) ?? platformAdapters.get(defaultPlatformId)!;
}
