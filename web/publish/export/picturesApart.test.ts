import { describe, expect, it } from 'vitest';
import { decodePictures } from './picturesApart';

// A stand-in decoder: "w×h" addresses decode to that size, "bad" ones to nothing.
function decoder() {
  const asked: string[] = [];
  const decode = async (url: string) => {
    asked.push(url);
    await new Promise((resolve) => setTimeout(resolve, 1));
    const m = /^(\d+)x(\d+)$/.exec(url);
    return m ? { width: Number(m[1]), height: Number(m[2]), close: () => {} } : null;
  };
  return { asked, decode };
}

describe('decoding the pictures drawn apart', () => {
  it('decodes each address once and answers in the order asked, a failure as nothing', async () => {
    const { asked, decode } = decoder();
    const out = await decodePictures(['10x10', 'bad', '10x10', '20x5', '1x1', '2x2', '3x3'], decode, 1 << 20);
    expect(out.map((b) => (b ? `${b.width}x${b.height}` : null))).toEqual(['10x10', null, '10x10', '20x5', '1x1', '2x2', '3x3']);
    expect(out[0]).toBe(out[2]);
    expect([...asked].sort()).toEqual(['10x10', '1x1', '20x5', '2x2', '3x3', 'bad']);
  });

  it('leaves the rest undecoded once the budget of pixels is spent', async () => {
    const { asked, decode } = decoder();
    // Four at a time: the first four start before any is done; none after them, the budget being spent.
    const urls = ['100x100', '100x101', '100x102', '100x103', '100x104', '100x105'];
    const out = await decodePictures(urls, decode, 100 * 100 * 4);
    expect(out.slice(0, 4).every((b) => b !== null)).toBe(true);
    expect(out.slice(4)).toEqual([null, null]);
    expect(asked).toEqual(urls.slice(0, 4));
  });
});
