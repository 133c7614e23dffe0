// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { readLocalImageAsDataUrl } from './displayHelpers';
import { documentTitle } from './documentTitle';

describe('documentTitle', () => {
  it.each([
    ['#   Hello  \nbody', 'Hello'],
    ['## Part\n### More', 'FALLBACK'],
    ['#Title', 'FALLBACK'],
    ['intro\r# After CR', 'After CR'],
    ['#\nHello', 'Hello'],
    ['#  ', ''],
    ['```\n# comment\n```', 'comment'],
    ['# first\n# second', 'first'],
    ['#\u3000全角空格', '全角空格'],
  ])('%j', (text, title) => expect(documentTitle(text, 'FALLBACK')).toBe(title));
});

describe('readLocalImageAsDataUrl', () => {
  afterEach(() => vi.unstubAllGlobals());
  it('gives a data URL of the served type, and none for a failed or refused request', async () => {
    const png = new Uint8Array([0x89, 0x50, 0x4e, 0x47]);
    vi.stubGlobal('fetch', async (url: string) => {
      if (url === 'ok') return new Response(png, { status: 200, headers: { 'content-type': 'image/png' } });
      if (url === 'missing') return new Response('', { status: 404 });
      throw new TypeError('network');
    });
    const identity = (p: string) => p;
    expect(await readLocalImageAsDataUrl('ok', identity)).toBe('data:image/png;base64,iVBORw==');
    expect(await readLocalImageAsDataUrl('missing', identity)).toBeNull();
    expect(await readLocalImageAsDataUrl('offline', identity)).toBeNull();
  });
});
