// WebKit counts a stored text against the 5 MiB quota at one byte a character
// only while the engine holds it in its 8-bit form; a text that holds a single
// character beyond Latin-1 is held in 16 bits and counts two bytes a character
// (measured on WebKitGTK 2.50). JSON may write any character as \uXXXX and
// reads back the very same value, so a large record with a few Chinese titles
// is far cheaper written that way, while text that is mostly Chinese is
// cheaper as it is.
//
// How the escaped text is built matters as much. JavaScriptCore keeps a slice
// of a 16-bit text in 16 bits even when the slice is pure ASCII, and so is
// anything joined, concatenated or replaced from such slices: that text still
// counts two bytes a character. Bytes decoded as Latin-1 come back in 8 bits
// (both measured in the program's own page), and the decoder is native in
// every engine, so the escaped text is written into a byte array and decoded
// once.

/** What WebKit lets one origin keep in local storage, keys and values together. */
export const webkitQuotaBytes = 5 * 1024 * 1024;

const latin1End = 0x100;

/** What a text costs in WebKit's local storage, in bytes, when the engine holds it in its narrowest form. */
export function webkitStorageBytes(text: string): number {
  return beyondLatin1.test(text) ? text.length * 2 : text.length;
}

const beyondLatin1 = /[^\u0000-\u00ff]/;

const backslash = 0x5c;
const letterU = 0x75;
// Lowercase, as Number.prototype.toString(16) writes them.
const hexDigits = Array.from('0123456789abcdef', (c) => c.charCodeAt(0));
// The web's "latin1" decoder is windows-1252: it reads the bytes 0x80-0x9F as
// other characters (0x80 as the euro sign), so those C1 controls are escaped
// too and every byte written means its own code point.
const c1Start = 0x80;
const c1End = 0xa0;
const latin1 = new TextDecoder('latin1');

/**
 * The JSON text in whichever form WebKit stores in fewer bytes: as it is, or
 * with every character beyond Latin-1 (and every C1 control) escaped. Only a
 * JSON text may be given: outside strings JSON is ASCII, so every such
 * character lies in a string.
 */
export function compactJsonText(json: string): string {
  if (!beyondLatin1.test(json)) return json;
  const length = json.length;
  // Each escape adds five units; the plain form costs two bytes a unit, so
  // escaping pays only while it adds fewer units than the text has: the
  // escaped text is shorter than twice the plain one.
  const bytes = new Uint8Array(2 * length);
  let added = 0;
  let out = 0;
  for (let i = 0; i < length; i++) {
    const code = json.charCodeAt(i);
    if (code < c1Start || (code >= c1End && code < latin1End)) {
      bytes[out++] = code;
      continue;
    }
    added += 5;
    if (added >= length) return json;
    bytes[out] = backslash;
    bytes[out + 1] = letterU;
    bytes[out + 2] = hexDigits[code >> 12];
    bytes[out + 3] = hexDigits[(code >> 8) & 15];
    bytes[out + 4] = hexDigits[(code >> 4) & 15];
    bytes[out + 5] = hexDigits[code & 15];
    out += 6;
  }
  return latin1.decode(bytes.subarray(0, out));
}
