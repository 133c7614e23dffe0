// The width of a picture read from the first bytes of its data URL, where its
// format says it there and nothing turns it: a PNG's or a GIF's header. Any
// other picture (a JPEG may be turned by its own metadata) is measured by the
// engine. Loading thirty pictures of a megabyte each only for their widths
// took seconds.

const dataBase64 = /^data:image\/[a-z0-9.+-]+;base64,/i;
const pngSignature = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];

function headBytes(url: string, count: number): Uint8Array | null {
  const prefix = dataBase64.exec(url);
  if (!prefix) return null;
  const chars = Math.ceil(count / 3) * 4;
  const text = url.slice(prefix[0].length, prefix[0].length + chars);
  if (text.length < chars) return null;
  let binary: string;
  try {
    binary = atob(text);
  } catch {
    return null;
  }
  return Uint8Array.from(binary, (c) => c.charCodeAt(0));
}

/** The width in the header, or null when the engine has to tell. */
export function headerPictureWidth(url: string): number | null {
  const head = headBytes(url, 24);
  if (!head) return null;
  if (pngSignature.every((b, i) => head[i] === b) && String.fromCharCode(...head.subarray(12, 16)) === 'IHDR') {
    const width = ((head[16]! << 24) | (head[17]! << 16) | (head[18]! << 8) | head[19]!) >>> 0;
    return width > 0 ? width : null;
  }
  const gif = String.fromCharCode(...head.subarray(0, 6));
  if (gif === 'GIF87a' || gif === 'GIF89a') {
    const width = head[6]! | (head[7]! << 8);
    return width > 0 ? width : null;
  }
  return null;
}
