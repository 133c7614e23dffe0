// The asset record and its form: what the built-ins (builtinAssets.ts) are written as and what the library
// (assets.ts) stores, reads and creates.

export type AssetKind = 'template' | 'style';

/** Where an asset goes: over the document (writing) or after its blocks (canvas). */
export type AssetMode = 'writing' | 'canvas';

export interface Asset {
  id: string;
  name: string;
  kind: AssetKind;
  /** Never empty: "未分类" when none was given. */
  category: string;
  /** Holds at least one character that is not white space. */
  markdown: string;
  /** Present on built-in assets only. */
  builtin?: true;
}

export interface AssetForm {
  name: string;
  kind: AssetKind;
  category: string;
  markdown: string;
}
