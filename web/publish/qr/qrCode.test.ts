import jsQR from 'jsqr';
import { describe, expect, it } from 'vitest';
import { QrTooLongError, qrDataUrl, qrDataUrlBytes, qrMatrix, qrMaxBytes, utf8ByteLength, type QrEccLevel } from './qrCode';
import { qrSaveFileName, qrTempFileName, writeQrFile } from './qrFile';

// The matrix drawn as pixels with the quiet zone a reader expects, then read back.
function decode(matrix: boolean[][]): { text: string; bytes: number[] } | null {
  const scale = 4;
  const quiet = 4;
  const size = (matrix.length + 2 * quiet) * scale;
  const pixels = new Uint8ClampedArray(size * size * 4).fill(255);
  matrix.forEach((row, r) =>
    row.forEach((dark, c) => {
      if (!dark) return;
      for (let y = 0; y < scale; y += 1)
        for (let x = 0; x < scale; x += 1) {
          const at = (((r + quiet) * scale + y) * size + (c + quiet) * scale + x) * 4;
          pixels[at] = pixels[at + 1] = pixels[at + 2] = 0;
        }
    }),
  );
  const code = jsQR(pixels, size, size);
  return code ? { text: new TextDecoder().decode(Uint8Array.from(code.binaryData)), bytes: code.binaryData } : null;
}

const levels: QrEccLevel[] = ['L', 'M', 'Q', 'H'];
const gifSide = (url: string) => {
  const bytes = qrDataUrlBytes(url);
  return { gif: String.fromCharCode(...bytes.subarray(0, 6)), width: bytes[6] | (bytes[7] << 8), height: bytes[8] | (bytes[9] << 8) };
};

// Version-40 codes take a while to make and draw on a busy machine.
describe('QR capacity', { timeout: 60_000 }, () => {
  it.each<[string, string, QrEccLevel[], QrEccLevel[]]>([
    ['2,331 bytes', 'a'.repeat(qrMaxBytes), ['L', 'M'], []],
    ['777 Chinese characters (2,331 bytes)', '码'.repeat(777), ['L', 'M'], []],
    ['2,332 bytes', 'a'.repeat(qrMaxBytes + 1), [], levels],
    ['778 Chinese characters', '码'.repeat(778), [], levels],
  ])('%s', (_name, text, pass, tooLong) => {
    // At M the limit is exactly what version 40 holds; L needs a smaller version.
    for (const level of pass) expect(qrMatrix(text, level).length).toBe(level === 'M' ? 177 : 161);
    for (const level of tooLong) {
      expect(() => qrMatrix(text, level)).toThrow(QrTooLongError);
      expect(() => qrDataUrl(text, { ecc: level })).toThrow(`内容太长（${utf8ByteLength(text)} 字节，上限约 2331）。请缩短链接或去掉多余参数`);
    }
  });

  it('leaves a text between the Q or H capacity and the limit to the encoder’s own refusal', () => {
    const text = 'b'.repeat(2000);
    for (const level of ['L', 'M'] as const) expect(() => qrMatrix(text, level)).not.toThrow();
    for (const level of ['Q', 'H'] as const) {
      expect(() => qrDataUrl(text, { ecc: level })).toThrow(/^code length overflow\. \(\d+>\d+\)$/);
    }
  });

  it('names its failure for what it is', () => {
    const error = new QrTooLongError(2400);
    expect(error.name).toBe('QrTooLongError');
    expect(error).toBeInstanceOf(Error);
    expect(() => qrMatrix('')).toThrow('二维码内容不能为空');
  });
});

describe('QR content and image', () => {
  it.each([
    ['Chinese', '报名：周六下午两点，地点在图书馆三楼 ✓'],
    ['an address with a query', 'https://s.test/a?x=1&y=二'],
    ['a character outside the BMP', '表情 😀 结束'],
  ])('%s reads back as the same text, from its UTF-8 bytes', (_name, text) => {
    const read = decode(qrMatrix(text));
    expect(read?.text).toBe(text);
    expect(read?.bytes).toEqual(Array.from(new TextEncoder().encode(text)));
  });

  it('draws a version-1 code at the defaults as a 176-pixel GIF', () => {
    expect(qrMatrix('hello').length).toBe(21);
    expect(gifSide(qrDataUrl('hello'))).toEqual({ gif: 'GIF87a', width: 176, height: 176 });
  });

  it.each([
    [{ cellSize: 2, margin: 0 }, 42],
    [{ cellSize: 0, margin: 0 }, 168],
    [{ cellSize: -1 }, 176],
    [{ cellSize: 1, margin: 10 }, 41],
  ])('sizes the image with %j', (options, side) => {
    expect(gifSide(qrDataUrl('hello', options)).width).toBe(side);
  });

  it('refuses image data without a comma', () => {
    expect(() => qrDataUrlBytes('data:image/gif;base64')).toThrow('二维码数据格式不对');
  });

  it('names its files with the time', () => {
    expect(qrTempFileName(1700000000123)).toBe('velmora-qr-1700000000123.gif');
    expect(qrSaveFileName(1700000000123)).toBe('二维码-1700000000123.gif');
  });

  it('writes the GIF bytes where they last (the folder given), and nothing for a blank text', async () => {
    const written: { name: string; bytes: Uint8Array; folder: string | null }[] = [];
    const host = {
      async saveLastingImage(bytes: ArrayLike<number>, name: string, folder: string | null) {
        written.push({ name, bytes: Uint8Array.from(bytes), folder });
        return (folder ?? '/data') + '/' + name;
      },
    };
    expect(await writeQrFile('https://s.test/a1', 'H', '/docs', host)).toMatch(/^\/docs\/velmora-qr-\d+\.gif$/);
    expect(await writeQrFile('https://s.test/a1', 'H', null, host)).toMatch(/^\/data\/velmora-qr-\d+\.gif$/);
    expect(String.fromCharCode(...written[0].bytes.subarray(0, 6))).toBe('GIF87a');
    expect(await writeQrFile('', 'M', '/docs', host)).toBeNull();
    expect(written.map((w) => w.folder)).toEqual(['/docs', null]);
  });
});

describe('utf8ByteLength', () => {
  it.each([
    ['', 0],
    ['a', 1],
    ['é', 2],
    ['码', 3],
    ['😀', 4],
    ['\ud83d', 3],
    ['\ude00x', 4],
  ])('%j is %d bytes', (text, bytes) => {
    expect(utf8ByteLength(text)).toBe(bytes);
    expect(new TextEncoder().encode(text).length).toBe(bytes);
  });
});
