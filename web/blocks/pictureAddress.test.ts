// @vitest-environment jsdom
// Every picture address written into the document, read back by what reads
// the document: the renderer (the page gets one image naming that file), the
// block model (one image block whose address is that file) and the writer
// again (the same destination).
import { describe, expect, it } from 'vitest';
import { renderMarkdown } from '../convert';
import { attributeText, isLocalImageAddress, joinDocumentPath, localImagePath } from '../writing/localImages';
import { parseBlocks } from './parse';
import { pictureAddress, pictureDestination, pictureMarkdown } from './pictureAddress';

const addresses = [
  '/home/u/pics/a.png',
  '/home/u/my pics/a b.png',
  '/home/u/a]b.png',
  '/home/u/[x].png',
  '/home/u/x<y>.png',
  '/home/u/a)b.png',
  '/home/u/a(b.png',
  '/home/u/100%.png',
  '/home/u/a%41b.png',
  '/home/u/a%zz.png',
  '/home/u/a\\.png',
  '/home/u/dir\\',
  'C:\\Users\\u\\a b (1).png',
  'C:\\pics\\[x]\\y.png',
  'pics/封面 1.png',
  '../up/a b.png',
  'https://x.test/a%20b.png',
  'https://x.test/a_(1).png',
  'data:image/png;base64,iVBORw0KGgo=',
];

/** What the preview loads for the rendered src: the local file it names, or the web address (escapes read). */
function shownAddress(src: string): string {
  return localImagePath(attributeText(src), '/docs') ?? decodeURI(src);
}

/** The picture the address means: a relative path beside the document (in /docs), a web address with its escapes read. */
function named(address: string): string {
  if (!isLocalImageAddress(address)) return decodeURI(address);
  return /^(?:\/|[A-Za-z]:)/.test(address) ? address : joinDocumentPath('/docs', address);
}

describe('pictureDestination', () => {
  // An inserted image line (always in angle brackets) and a block's address (in brackets only when needed).
  const forms = addresses.flatMap((address) => [
    [address, 'inserted', pictureMarkdown('图', address)!] as const,
    [address, 'block', `![图](${pictureDestination(address)})`] as const,
  ]);
  it.each(forms)('%s (%s) renders as that one picture, reads back as an image block, and writes back the same', (address, _form, line) => {
    const holder = document.createElement('div');
    holder.innerHTML = renderMarkdown(`前文\n\n${line}\n\n后文`);
    const images = holder.querySelectorAll('img');
    expect(images).toHaveLength(1);
    expect(images[0]!.getAttribute('alt')).toBe('图');
    expect(shownAddress(images[0]!.getAttribute('src')!)).toBe(named(address));
    expect(holder.textContent!.replace(/\s+/g, '')).toBe('前文后文');

    const blocks = parseBlocks(line + '\n');
    expect(blocks.map((b) => b.type)).toEqual(['image']);
    expect(pictureAddress(blocks[0]!.src!)).toBe(address);
    expect(pictureDestination(pictureAddress(blocks[0]!.src!))).toBe(pictureDestination(address));
  });

  it('refuses a line break, writes nothing for nothing, and reads older plain destinations as their readers do', () => {
    for (const broken of ['/a\nb.png', '/a\r\nb.png', '/a\u2028b.png']) expect(pictureDestination(broken)).toBeNull();
    expect(pictureDestination('')).toBe('');
    expect(pictureAddress('/docs/a%20b.png')).toBe('/docs/a b.png');
    expect(pictureAddress('https://x.test/a%20b.png')).toBe('https://x.test/a%20b.png');
    expect(pictureAddress('  <C:\\pics\\a.png>  ')).toBe('C:\\pics\\a.png');
  });
});
