// @vitest-environment jsdom
import { cleanup, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { highlightThemeCss, highlightThemes } from '../convert/highlightThemes';
import { PreviewFrame, previewDocument } from './PreviewFrame';
import { sanitizePreviewHtml } from './previewSanitize';

afterEach(cleanup);

describe('previewDocument', () => {
  it('keeps a title that holds "</title>" as text', () => {
    const page = previewDocument('<p>x</p>', 'a</title><script>b</script>', 'velmora-light');
    const doc = new DOMParser().parseFromString(page, 'text/html');
    expect(doc.title).toBe('a</title><script>b</script>');
    expect(doc.querySelectorAll('script')).toHaveLength(0);
    expect(doc.body.innerHTML).toBe('<p>x</p>');
  });

  it('gives an unknown theme the rules of the first theme, and an empty body for empty html', () => {
    const page = previewDocument('', 't', 'no-such-theme');
    expect(page).toContain(highlightThemeCss(highlightThemes[0]!.id));
    expect(page.endsWith('<body></body></html>')).toBe(true);
    expect(page).toContain('body{margin:0;padding:24px;background:#fff;');
  });
});

describe('sanitizePreviewHtml', () => {
  it.each([
    ['a script element', '<p>a</p><script>window.top.hit=1</script>', '<p>a</p>'],
    ['an onerror attribute', '<img src="x.png" onerror="parent.hit=1">', '<img src="x.png">'],
    ['a script address', '<a href="javascript:parent.hit=1">x</a>', '<a>x</a>'],
    ['a meta refresh', '<meta http-equiv="refresh" content="0;url=https://example.com"><p>p</p>', '<p>p</p>'],
    ['an embedded frame', '<iframe src="https://example.com"></iframe><p>p</p>', '<p>p</p>'],
  ])('removes %s', (_name, html, expected) => {
    expect(sanitizePreviewHtml(html)).toBe(expected);
  });

  it.each([
    ['an asset address', '<img src="asset://localhost/%2Fhome%2Fu%2Fa.png">'],
    ['a data image', '<img src="data:image/png;base64,iVBORw==">'],
    ['inline styles and a leading style element', '<style>.hljs{color:red}</style><section style="color: red;"><p>x</p></section>'],
    ['a web link', '<a href="https://example.com/">x</a>'],
  ])('keeps %s', (_name, html) => {
    expect(sanitizePreviewHtml(html)).toBe(html);
  });
});

describe('PreviewFrame', () => {
  it('is a sandboxed inline document with only the same-origin permission', () => {
    render(<PreviewFrame html={'<p>hi</p>'} title="标题 </title>" highlightTheme="velmora-light" />);
    const frame = screen.getByTitle('预览') as HTMLIFrameElement;
    expect(frame.getAttribute('sandbox')).toBe('allow-same-origin');
    expect(frame.getAttribute('src')).toBeNull();
    // The page is made once with its head; the body is filled piece by piece once it has loaded.
    expect(frame.getAttribute('srcdoc')).toBe(previewDocument('', '标题 </title>', 'velmora-light'));
  });
});
