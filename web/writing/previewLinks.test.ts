// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { fixPreviewLinks, headingSlug } from './previewLinks';
import { sanitizedPreviewPiece } from './previewSanitize';

function shown(html: string): HTMLElement {
  const root = document.createElement('div');
  root.append(sanitizedPreviewPiece(html));
  return root;
}

describe('links in the preview', () => {
  it('an in-page link points at the frame\'s own document, so following it scrolls and loads nothing', () => {
    const root = shown('<p><a href="#second">跳到第二节</a> <a href="#%E7%AC%AC%E4%B8%89">三</a></p>');
    expect([...root.querySelectorAll('a')].map((a) => a.getAttribute('href'))).toEqual(['about:srcdoc#second', 'about:srcdoc#%E7%AC%AC%E4%B8%89']);
    expect(root.querySelector('a')!.hasAttribute('target')).toBe(false);
  });

  it('headings get the id common Markdown tools give them; an id already there stays', () => {
    const root = shown('<h2>Second Part!</h2><h3>第二节</h3><h2 id="kept">Kept</h2><h4>  </h4>');
    expect([...root.querySelectorAll('h2, h3, h4')].map((h) => h.id)).toEqual(['second-part', '第二节', 'kept', '']);
    expect(headingSlug(' Hello, World 中文 ')).toBe('hello-world-中文');
  });

  it('a web link stays, asking for a new window', () => {
    expect(shown('<a href="https://example.com/">x</a>').innerHTML).toBe('<a href="https://example.com/" target="_blank">x</a>');
  });

  it('any other link opens nothing in the frame: it asks for a new window, which the sandbox refuses', () => {
    const root = document.createElement('div');
    root.innerHTML = '<a href="other.md">o</a><a href="https://x.test/" target="_self">w</a>';
    fixPreviewLinks(root);
    expect([...root.querySelectorAll('a')].map((a) => [a.getAttribute('href'), a.getAttribute('target')])).toEqual([
      ['other.md', '_blank'],
      ['https://x.test/', '_blank'],
    ]);
  });
});
