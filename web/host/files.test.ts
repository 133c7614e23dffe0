import { beforeEach, describe, expect, it, vi } from 'vitest';

const calls: Array<{ cmd: string; args: Record<string, unknown>; body: Uint8Array }> = [];
let refuse: ((args: Record<string, unknown>) => string | null) | null = null;
vi.mock('../../framework/js/core', () => ({
  convertFileSrc: (path: string) => path,
  invoke: async (cmd: string, args: Record<string, unknown>, options?: { body?: Uint8Array }) => {
    calls.push({ cmd, args, body: new Uint8Array(options!.body!.buffer, options!.body!.byteOffset, options!.body!.byteLength).slice() });
    const refused = refuse?.(args);
    if (refused) throw refused;
    return null;
  },
}));

const { everyPixelOpaque, pngParts, pngPartRows, rgbRows, writePngFile } = await import('./files');

/** Pixels whose every row holds its own number, so a row out of place shows. */
function picture(width: number, height: number, alpha: (y: number) => number) {
  const rgba = new Uint8ClampedArray(width * height * 4);
  for (let y = 0, i = 0; y < height; y++)
    for (let x = 0, a = alpha(y); x < width; x++, i += 4) {
      rgba[i] = y & 255;
      rgba[i + 1] = y >> 8;
      rgba[i + 2] = x & 255;
      rgba[i + 3] = a;
    }
  return { width, height, rgba };
}

beforeEach(() => {
  calls.length = 0;
  refuse = null;
});

describe('PNG pixels sent to the host', () => {
  it('split into bands that cover every row once, in order, however the height divides', () => {
    for (const [height, parts] of [
      [1, 1],
      [7, 3],
      [35758, 16],
      [16, 16],
    ]) {
      let next = 0;
      for (let part = 0; part < parts; part++) {
        const [begin, end] = pngPartRows(height, part, parts);
        expect(begin).toBe(next);
        expect(end).toBeGreaterThan(begin);
        next = end;
      }
      expect(next).toBe(height);
    }
    // About 16 MB a part, never more parts than rows or than sixteen.
    expect(pngParts(1250, 35758, 3)).toBe(8);
    expect(pngParts(1000, 3, 3)).toBe(1);
    expect(pngParts(10, 5, 4)).toBe(1);
    expect(pngParts(4000, 40000, 4)).toBe(16);
  });

  it('leave out the alpha only when every pixel is opaque', () => {
    expect(everyPixelOpaque(picture(3, 2, () => 255).rgba)).toBe(true);
    expect(everyPixelOpaque(picture(3, 2, (y) => (y === 1 ? 254 : 255)).rgba)).toBe(false);
    expect([...rgbRows(picture(2, 3, () => 255).rgba, 2, 1, 3)]).toEqual([1, 0, 0, 1, 0, 1, 2, 0, 0, 2, 0, 1]);
  });

  // Four pixels go at a time: widths and row ranges whose pixel count leaves one to three over, and a view that
  // starts past the buffer's first byte.
  it.each([
    ['one pixel', 1, 1, 0, 1, 0],
    ['three pixels', 3, 2, 1, 2, 0],
    ['five by three, the middle row', 5, 3, 1, 2, 0],
    ['seven by four, all rows', 7, 4, 0, 4, 0],
    ['eight by two, none over', 8, 2, 0, 2, 0],
    ['a view at an odd offset', 5, 3, 0, 3, 1],
    ['a view at a word offset', 6, 3, 1, 3, 4],
  ])('keep R, G and B of every pixel in order: %s', (_what, width, height, begin, end, offset) => {
    const bytes = new Uint8ClampedArray(offset + width * height * 4);
    for (let i = 0; i < bytes.length; i++) bytes[i] = (i * 37 + 11) & 255;
    const rgba = new Uint8ClampedArray(bytes.buffer, offset, width * height * 4);
    const want: number[] = [];
    for (let i = begin * width * 4; i < end * width * 4; i += 4) want.push(rgba[i]!, rgba[i + 1]!, rgba[i + 2]!);
    expect([...rgbRows(rgba, width, begin, end)]).toEqual(want);
  });

  it('go as one request when small, and as bands of one transfer when large, each band its own rows', async () => {
    await writePngFile('/p/small.png', picture(3, 2, (y) => (y ? 128 : 255)));
    expect(calls.map((c) => [c.args, c.body.length])).toEqual([[{ path: '/p/small.png', width: 3, height: 2, channels: 4 }, 24]]);

    calls.length = 0;
    const large = picture(1400, 4000, () => 255);
    await writePngFile('/p/long.png', large);
    const parts = pngParts(1400, 4000, 3);
    expect(parts).toBeGreaterThan(1);
    expect(calls).toHaveLength(parts);
    const transfer = calls[0]!.args.transfer;
    expect(typeof transfer).toBe('string');
    calls.forEach((c, part) => {
      expect(c.cmd).toBe('write_png_file_cmd');
      expect(c.args).toEqual({ path: '/p/long.png', width: 1400, height: 4000, channels: 3, transfer, part, parts });
      const [begin, end] = pngPartRows(4000, part, parts);
      // Compared as buffers: an element-wise comparison of megabytes takes minutes.
      expect(Buffer.from(c.body).equals(Buffer.from(rgbRows(large.rgba, 1400, begin, end)))).toBe(true);
      expect(c.body[0]).toBe(begin & 255);
    });
  });

  it('fail as a whole when the host refuses a band, with its message', async () => {
    refuse = (args) => (args.part === 1 ? '图片分段不对' : null);
    await expect(writePngFile('/p/long.png', picture(1400, 4000, () => 255))).rejects.toBe('图片分段不对');
  });
});
