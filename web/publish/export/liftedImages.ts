// The pictures of a long image come inlined as data URLs: tens of megabytes
// that the sanitiser and the measuring frame would otherwise parse whole.
// They are lifted out before both, each replaced by a short stand-in of the
// same form (an image data URL in the same attribute), and put back wherever
// a stand-in is left afterwards, so what the sanitiser keeps or drops is what
// it would have kept or dropped of the picture itself.

export interface LiftedImages {
  html: string;
  /** The data URLs lifted out, by number. */
  urls: string[];
  /** Tells this run's stand-ins from any text that looks like one. */
  nonce: string;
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

export function restoreDataImages(text: string, lifted: LiftedImages): string {
  if (lifted.urls.length === 0) return text;
  const pattern = new RegExp(`data:image/gif;base64,V${lifted.nonce}N(\\d+)N`, 'g');
  return text.replace(pattern, (whole, index: string) => lifted.urls[Number(index)] ?? whole);
}
