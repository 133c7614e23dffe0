// The Markdown of an inserted link. An address with white space or
// parentheses in it would end the link early or not make one at all, so it
// is written in angle brackets (where "<" and ">" are escaped).
const breaksPlainDestination = /[\t-\r \u00a0\u1680\u2000-\u200a\u2028\u2029\u202f\u205f\u3000\ufeff()<>]/;

export function linkDestination(address: string): string {
  if (!breaksPlainDestination.test(address)) return address;
  return '<' + address.replace(/[<>]/g, (c) => '\\' + c) + '>';
}

export function markdownLink(text: string, address: string): string {
  return `[${text}](${linkDestination(address)})`;
}
