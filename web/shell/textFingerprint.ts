// A short fingerprint of a text, for telling whether a file still holds the
// text a draft was measured against without keeping that text twice.

// The last text fingerprinted: the disk text stays the same string between
// autosaves, so a long one is read once per save, not once per pause.
let fingerprinted: { text: string; hash: string } | null = null;

/** A short fingerprint of a text (FNV-1a over its code units, with its length). */
export function textFingerprint(text: string): string {
  if (fingerprinted !== null && fingerprinted.text === text) return fingerprinted.hash;
  let h = 0x811c9dc5;
  for (let i = 0; i < text.length; i++) {
    h ^= text.charCodeAt(i);
    h = Math.imul(h, 0x01000193);
  }
  const hash = `${text.length.toString(36)}-${(h >>> 0).toString(36)}`;
  fingerprinted = { text, hash };
  return hash;
}
