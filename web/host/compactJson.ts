// WebKit counts a stored text against the 5 MiB quota at one byte a character
// only while every character is Latin-1; a single character beyond makes the
// whole value count two bytes a character (measured on WebKitGTK 2.50). JSON
// may write any character as \uXXXX and reads back the very same value, so a
// large record with a few Chinese titles is far cheaper written that way,
// while text that is mostly Chinese is cheaper as it is.

const latin1End = 0x100;

/** What a text costs in WebKit's local storage, in bytes. */
export function webkitStorageBytes(text: string): number {
  for (let i = 0; i < text.length; i++) {
    if (text.charCodeAt(i) >= latin1End) return text.length * 2;
  }
  return text.length;
}

const beyondLatin1 = /[^\u0000-\u00ff]/;
const beyondLatin1Runs = /[^\u0000-\u00ff]+/g;

function escapeRun(run: string): string {
  let out = '';
  for (let i = 0; i < run.length; i++) {
    const code = run.charCodeAt(i);
    out += (code < 0x1000 ? '\\u0' : '\\u') + code.toString(16);
  }
  return out;
}

/**
 * The JSON text in whichever form WebKit stores in fewer bytes: as it is, or
 * with every character beyond Latin-1 escaped. Only a JSON text may be given:
 * outside strings JSON is ASCII, so every such character lies in a string.
 */
export function compactJsonText(json: string): string {
  if (!beyondLatin1.test(json)) return json;
  // The plain form costs two bytes a character; stop once the escaped one costs as much.
  const limit = 2 * json.length;
  // Whole runs at a time, joined once: the result is one flat text, which the
  // store copies far faster than a string built by appending.
  const parts: string[] = [];
  let size = 0;
  let start = 0;
  for (const match of json.matchAll(beyondLatin1Runs)) {
    const escaped = escapeRun(match[0]);
    parts.push(json.slice(start, match.index), escaped);
    size += match.index - start + escaped.length;
    start = match.index + match[0].length;
    if (size + (json.length - start) >= limit) return json;
  }
  parts.push(json.slice(start));
  return parts.join('');
}
