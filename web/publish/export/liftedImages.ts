// The pictures of a long image come inlined as data URLs: tens of megabytes
// that the sanitiser and the measuring frame would otherwise parse whole.
// They are lifted out before both, each replaced by a short stand-in of the
// same form (an image data URL in the same attribute), and put back wherever
// a stand-in is left afterwards, so what the sanitiser keeps or drops is what
// it would have kept or dropped of the picture itself.

/** What puts the pictures back where their stand-ins are. */
export interface StandIns {
  /** The data URLs lifted out, by number. */
  urls: string[];
  /** Tells this run's stand-ins from any text that looks like one. */
  nonce: string;
}

export interface LiftedImages extends StandIns {
  html: string;
}

// Only a src holding a plain base64 image data URL: nothing in it can end the
// attribute or mean anything in XML once it is put back.
const dataImageSrc = /(\bsrc\s*=\s*)(["'])(data:image\/[a-z0-9.+-]+;base64,[a-z0-9+/]+=*)\2/gi;

function randomNonce(): string {
  const bytes = new Uint8Array(9);
  crypto.getRandomValues(bytes);
  return Array.from(bytes, (b) => b.toString(36).padStart(2, '0')).join('');
}

export function standIn(nonce: string, index: number): string {
  return `data:image/gif;base64,V${nonce}N${index}N`;
}

export function liftDataImages(html: string, nonce: string = randomNonce()): LiftedImages {
  const urls: string[] = [];
  const lifted = html.replace(dataImageSrc, (_whole, lead: string, quote: string, url: string) => {
    urls.push(url);
    return `${lead}${quote}${standIn(nonce, urls.length - 1)}${quote}`;
  });
  return { html: lifted, urls, nonce };
}

// A whole address of that form, for one handed in on its own.
const plainDataImage = /^data:image\/[a-z0-9.+-]+;base64,[a-z0-9+/]+=*$/i;

/**
 * Stand-ins handed out one address at a time, for HTML still being written:
 * what would be lifted from its src is given a stand-in at once, anything
 * else comes back as it is. `lifted` puts them back in what was written.
 */
export function dataImageLifter(nonce: string = randomNonce()): { lift: (url: string) => string; lifted: StandIns } {
  const urls: string[] = [];
  return {
    lift: (url) => {
      if (!plainDataImage.test(url)) return url;
      urls.push(url);
      return standIn(nonce, urls.length - 1);
    },
    lifted: { urls, nonce },
  };
}

/** The number of the stand-in that is the whole of `text`, or null. */
export function standInNumber(text: string, lifted: StandIns): number | null {
  const prefix = `data:image/gif;base64,V${lifted.nonce}N`;
  if (!text.startsWith(prefix) || !text.endsWith('N')) return null;
  const digits = text.slice(prefix.length, -1);
  if (!/^\d+$/.test(digits)) return null;
  const index = Number(digits);
  return index < lifted.urls.length ? index : null;
}

export function restoreDataImages(text: string, lifted: StandIns): string {
  if (lifted.urls.length === 0) return text;
  const pattern = new RegExp(`data:image/gif;base64,V${lifted.nonce}N(\\d+)N`, 'g');
  return text.replace(pattern, (whole, index: string) => lifted.urls[Number(index)] ?? whole);
}

/**
 * `restoreDataImages` for text already percent-encoded as a data address's
 * body (`encodeURIComponent`): each encoded stand-in gives way to its picture
 * as it stands. A lifted address holds only letters, digits and ":;,/+=.-",
 * none of which ends or changes a data address's body, so tens of megabytes
 * of pictures are never escaped.
 */
export function restoreEncodedDataImages(encoded: string, lifted: StandIns): string {
  if (lifted.urls.length === 0) return encoded;
  const pattern = new RegExp(`${encodeURIComponent('data:image/gif;base64,V' + lifted.nonce + 'N')}(\\d+)N`, 'g');
  return encoded.replace(pattern, (whole, index: string) => lifted.urls[Number(index)] ?? whole);
}
