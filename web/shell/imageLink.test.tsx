// @vitest-environment jsdom
// An image's Markdown read back by the document's own renderer: whatever the
// file name holds, the page gets one image with that path and that text, and
// nothing of the name spills into the document as text.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { renderMarkdown } from '../convert';
import { imageMarkdown, imageName } from './imageLink';
import { createInsertOperations, type InsertOperationsInput } from './insertOperations';
import type { ShellMode } from './shellMode';

// No editor is mounted: the edit funnel is never reached.
function insertWithoutEditor(shellMode: ShellMode, doc: string, commitDoc: InsertOperationsInput['commitDoc'], setStatus: InsertOperationsInput['setStatus'], path: string) {
  const input = { shellMode, doc, editor: { current: null }, commitDoc, setStatus, setShellMode: () => {}, setImportOpen: () => {} };
  createInsertOperations(input, () => {
    throw new Error('no edit without an editor');
  }).insertImage(path);
}

function renderedImage(markdown: string) {
  const holder = document.createElement('div');
  holder.innerHTML = renderMarkdown(`前文\n\n${markdown}\n\n后文`);
  const images = holder.querySelectorAll('img');
  return { images, text: holder.textContent?.replace(/\s+/g, '') ?? '' };
}

describe('imageMarkdown', () => {
  it.each([
    ['/out/a.png', 'a'],
    ['C:\\out\\a b.png', 'a b'],
    ['/out/x>y.png', 'x>y'],
    ['/out/x<y.png', 'x<y'],
    ['/out/a](evil).png', 'a](evil)'],
    ['/out/a)b.png', 'a)b'],
    ['/out/[x]\\.png', '配图'],
    ['/out/[x].png', '[x]'],
    ['/out/dir\\', '配图'],
    ['/out/a\\>b.png', '>b'],
    ['/out/a\\', '配图'],
  ])('%s keeps its path and its name inside one image', (path, name) => {
    expect(imageName(path)).toBe(name);
    const { images, text } = renderedImage(imageMarkdown(imageName(path), path) as string);
    expect(images).toHaveLength(1);
    expect(images[0].getAttribute('alt')).toBe(name);
    expect(decodeURI(images[0].getAttribute('src') ?? '')).toBe(path);
    expect(text).toBe('前文后文');
  });

  it('a line break in the name becomes a space; one in the path is refused', () => {
    const { images } = renderedImage(imageMarkdown('a\nb', '/out/ab.png') as string);
    expect(images[0].getAttribute('alt')).toBe('a b');
    expect(imageMarkdown('x', '/out/a\nb.png')).toBeNull();
    expect(imageMarkdown('x', '/out/a\u2028b.png')).toBeNull();
  });

  it('the name drops only an extension of letters and digits', () => {
    expect(imageName('/out/photo.final.JPG')).toBe('photo.final');
    expect(imageName('/out/a.b-c')).toBe('a.b-c');
  });
});

describe('inserting an image without a text editor', () => {
  afterEach(() => {
    document.body.innerHTML = '';
  });

  it('appends it to the document and says so, instead of claiming an insert', () => {
    const commitDoc = vi.fn();
    const setStatus = vi.fn();
    insertWithoutEditor('writing', '正文\n\n', commitDoc, setStatus, '/out/cover.png');
    expect(commitDoc).toHaveBeenCalledWith('正文\n\n![cover](</out/cover.png>)\n');
    expect(setStatus.mock.calls.at(-1)?.[0]).toBe('没有打开的编辑器，已把图片「cover」加到文档末尾');
  });

  it('a path with a line break changes nothing and says why', () => {
    const commitDoc = vi.fn();
    const setStatus = vi.fn();
    insertWithoutEditor('publish', '正文', commitDoc, setStatus, '/out/a\nb.png');
    expect(commitDoc).not.toHaveBeenCalled();
    expect(setStatus.mock.calls[0][0]).toContain('没有插入');
  });
});
