import { describe, expect, it, vi } from 'vitest';
import { maxSourceBytes, unreadablePicture, upscaleSourceFile, type UpscaleSourceServices } from './upscaleSource';

function services(change: Partial<UpscaleSourceServices> = {}) {
  const saved: { name: string; bytes: Uint8Array }[] = [];
  const s: UpscaleSourceServices = {
    saveToTemp: vi.fn(async (bytes: Uint8Array, name: string) => {
      saved.push({ name, bytes });
      return `/tmp/${name}`;
    }),
    localPath: (p) => p.replace(/^file:\/\//, ''),
    fetch: vi.fn(async () => new Response('never')),
    now: () => 42,
    ...change,
  };
  return { s, saved };
}

const png = Uint8Array.from([0x89, 0x50, 0x4e, 0x47, 1, 2, 3]);
const base64 = Buffer.from(png).toString('base64');

describe('upscaleSourceFile', () => {
  it('a path or a file address is the file itself; nothing is written or fetched', async () => {
    const { s, saved } = services();
    expect(await upscaleSourceFile('/pics/a.png', s)).toEqual({ ok: true, path: '/pics/a.png' });
    expect(await upscaleSourceFile('file:///pics/b.png', s)).toEqual({ ok: true, path: '/pics/b.png' });
    expect(saved).toEqual([]);
    expect(s.fetch).not.toHaveBeenCalled();
  });

  it('a data: picture is written to a temporary file, its type naming the extension', async () => {
    const { s, saved } = services();
    expect(await upscaleSourceFile(`data:image/png;base64,${base64}`, s)).toEqual({ ok: true, path: '/tmp/velmora-upscale-source-42.png' });
    expect(saved).toEqual([{ name: 'velmora-upscale-source-42.png', bytes: png }]);
    const svg = await upscaleSourceFile('data:image/svg+xml,%3Csvg%2F%3E', s);
    expect(svg).toEqual({ ok: true, path: '/tmp/velmora-upscale-source-42.svg' });
    expect(new TextDecoder().decode(saved[1].bytes)).toBe('<svg/>');
  });

  it('a picture at a web address is downloaded to a temporary file', async () => {
    const fetch = vi.fn(async () => new Response(png, { headers: { 'Content-Type': 'image/webp; charset=binary' } }));
    const { s, saved } = services({ fetch: fetch as unknown as typeof globalThis.fetch });
    expect(await upscaleSourceFile('https://cdn.test/a', s)).toEqual({ ok: true, path: '/tmp/velmora-upscale-source-42.webp' });
    expect(saved[0].bytes).toEqual(png);
  });

  it('with a host, a web picture is downloaded by the host, not by the page; its refusal is the message', async () => {
    const fetchPicture = vi.fn(async (_url: string, stem: string) => `/tmp/${stem}.jpg`);
    const { s, saved } = services({ fetchPicture });
    expect(await upscaleSourceFile('https://cdn.test/a', s)).toEqual({ ok: true, path: '/tmp/velmora-upscale-source-42.jpg' });
    expect(fetchPicture).toHaveBeenCalledWith('https://cdn.test/a', 'velmora-upscale-source-42');
    expect(s.fetch).not.toHaveBeenCalled();
    expect(saved).toEqual([]);
    fetchPicture.mockRejectedValueOnce('这个地址回的不是图片（text/html），没有下载');
    expect(await upscaleSourceFile('https://cdn.test/b', s)).toEqual({ ok: false, message: unreadablePicture('这个地址回的不是图片（text/html），没有下载') });
    // A data: picture is still written by the page.
    expect(await upscaleSourceFile(`data:image/png;base64,${base64}`, s)).toEqual({ ok: true, path: '/tmp/velmora-upscale-source-42.png' });
    expect(fetchPicture).toHaveBeenCalledTimes(2);
  });

  it.each([
    ['bad base64', 'data:image/png;base64,***', undefined],
    ['an address that answers 404', 'https://cdn.test/gone.png', async () => new Response('no', { status: 404 })],
    ['an address the page may not read', 'https://cdn.test/x.png', async () => Promise.reject(new TypeError('Load failed'))],
    ['a picture past the size cap', 'https://cdn.test/huge.png', async () => new Response(new Uint8Array(8), { headers: { 'Content-Length': String(maxSourceBytes + 1) } })],
  ])('%s: a message, nothing written', async (_name, source, answer) => {
    const { s, saved } = services(answer ? { fetch: vi.fn(answer) as unknown as typeof globalThis.fetch } : {});
    const got = await upscaleSourceFile(source, s);
    expect(got.ok).toBe(false);
    if (!got.ok) expect(got.message.startsWith(unreadablePicture('').split('（')[0])).toBe(true);
    expect(saved).toEqual([]);
  });
});
