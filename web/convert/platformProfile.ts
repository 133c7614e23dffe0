// What a platform is to the converter: its profile and the rules the conversion asks it for. The converter
// (adapt.ts) reads only this; the platforms (platforms.ts) implement it and call the converter.

export interface PlatformProfile {
  readonly id: string;
  readonly name: string;
  /** CSS pixels; the width the PNG export rasterises at. */
  readonly maxContentWidth: number;
  readonly keepHr: boolean;
  /** true leaves code scrolling sideways, false makes it wrap. */
  readonly codeWrap: boolean;
  readonly maxChars: number | null;
  readonly delivery: 'html' | 'markdown';
}

export type PlatformProfileInput = Omit<PlatformProfile, 'delivery'> & { readonly delivery?: PlatformProfile['delivery'] };

/** The questions the conversion asks a platform. */
export interface PlatformRules {
  readonly def: PlatformProfile;
  /** Each entry replaces the base style of its tag whole. */
  extraStyles(): Readonly<Record<string, string>>;
  dropTags(): readonly string[];
  postProcess(html: string): string;
}
