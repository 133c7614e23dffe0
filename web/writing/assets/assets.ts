// Templates and styles: named pieces of Markdown the writer puts into
// documents again and again. The record, its storage per kind, reading with
// normalisation, the merge with the built-ins, creation, and the views the
// library dialog, the sidebar and the canvas take of it.
import { isWhiteSpaceCode, parseBlocks, type Block } from '../../blocks';
import { storageGetJson, storageKeys, storageSetJson } from '../../host/storage';
import type { Asset, AssetForm, AssetKind } from './assetRecord';
import { builtinAssets } from './builtinAssets';

export type { Asset, AssetForm, AssetKind, AssetMode } from './assetRecord';
export { builtinAssets, joinLines } from './builtinAssets';

export const assetKindLabels: Record<AssetKind, string> = { template: '模板', style: '样式' };

export const assetStorageKeys: Record<AssetKind, string> = {
  template: storageKeys.velmoraPlatformTemplate,
  style: storageKeys.velmoraBlockAssets,
};

const uncategorised = '未分类';

function hasVisibleText(text: string): boolean {
  for (let i = 0; i < text.length; i++) if (!isWhiteSpaceCode(text.charCodeAt(i))) return true;
  return false;
}

export function normalizeAsset(raw: unknown): Asset | null {
  if (typeof raw !== 'object' || raw === null || Array.isArray(raw)) return null;
  const r = raw as Record<string, unknown>;
  if (typeof r.id !== 'string' || r.id === '') return null;
  if (typeof r.name !== 'string' || r.name === '') return null;
  if (typeof r.markdown !== 'string' || !hasVisibleText(r.markdown)) return null;
  return {
    id: r.id,
    name: r.name,
    kind: r.kind === 'style' ? 'style' : 'template',
    category: typeof r.category === 'string' && r.category !== '' ? r.category : uncategorised,
    markdown: r.markdown,
  };
}

/** The user assets stored for the kind; each takes the kind of the key it was read from. */
export function loadUserAssets(kind: AssetKind): Asset[] {
  const stored = storageGetJson<unknown>(assetStorageKeys[kind], []);
  if (!Array.isArray(stored)) return [];
  const list: Asset[] = [];
  for (const item of stored) {
    const asset = normalizeAsset(item);
    if (asset) list.push({ ...asset, kind });
  }
  return list;
}

export function saveUserAssets(kind: AssetKind, assets: readonly Asset[]): void {
  storageSetJson(
    assetStorageKeys[kind],
    assets.map((a) => ({ id: a.id, name: a.name, kind: a.kind, category: a.category, markdown: a.markdown })),
    { unlessHeld: true },
  );
}

/** The built-ins that no user asset replaces, in their order, then the user assets. */
export function mergeWithBuiltinAssets(userAssets: readonly Asset[]): Asset[] {
  const taken = new Set(userAssets.map((a) => a.id));
  return [...builtinAssets.filter((a) => !taken.has(a.id)), ...userAssets];
}

/** The name a form gives its asset. */
export function assetNameOf(form: Pick<AssetForm, 'name'>): string {
  const name = form.name.trim();
  return name === '' ? '未命名' : name;
}

export function createAsset(assets: readonly Asset[], form: AssetForm): Asset {
  // Counted in BigInt: a stored number beyond 2^53 would otherwise give back
  // an id that is already taken.
  const own = new RegExp(`^asset-${form.kind}-(\\d+)$`);
  let largest = 0n;
  for (const a of assets) {
    const m = own.exec(a.id);
    if (m) {
      const n = BigInt(m[1]);
      if (n > largest) largest = n;
    }
  }
  const category = form.category.trim();
  return {
    id: `asset-${form.kind}-${largest + 1n}`,
    name: assetNameOf(form),
    kind: form.kind,
    category: category === '' ? uncategorised : category,
    markdown: form.markdown,
  };
}

/** The asset's blocks, each carrying its source, so they serialise back as written. */
export function assetBlocks(asset: Pick<Asset, 'markdown'>): Block[] {
  return parseBlocks(asset.markdown);
}

/** The distinct categories, sorted by UTF-16 code units. */
export function assetCategories(assets: readonly Asset[]): string[] {
  return [...new Set(assets.map((a) => a.category))].sort();
}

export function searchAssets(assets: readonly Asset[], query: string, kind?: AssetKind): Asset[] {
  const q = query.trim().toLowerCase();
  return assets.filter(
    (a) =>
      (kind === undefined || a.kind === kind) &&
      (q === '' || a.name.toLowerCase().includes(q) || a.category.toLowerCase().includes(q) || a.markdown.toLowerCase().includes(q)),
  );
}

/** "46 字 · 4 区块": the units that are not white space, then the number of blocks. */
export function assetStats(asset: Pick<Asset, 'markdown'>): string {
  let visible = 0;
  const text = asset.markdown;
  for (let i = 0; i < text.length; i++) if (!isWhiteSpaceCode(text.charCodeAt(i))) visible++;
  return `${visible} 字 · ${assetBlocks(asset).length} 区块`;
}
