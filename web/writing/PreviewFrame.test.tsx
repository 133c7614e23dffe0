// @vitest-environment jsdom
import { cleanup, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { highlightThemeCss, highlightThemes } from '../convert/highlightThemes';
import { PreviewFrame, previewDocument } from './PreviewFrame';
import { PreviewBody } from './previewBody';
import { sanitizedPreviewPiece, sanitizedPreviewPieces } from './previewSanitize';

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

const removals: Array<[string, string, string]> = [
  ['a script element', '<p>a</p><script>window.top.hit=1</script>', '<p>a</p>'],
  ['an onerror attribute', '<img src="x.png" onerror="parent.hit=1">', '<img src="x.png">'],
  ['a script address', '<a href="javascript:parent.hit=1">x</a>', '<a>x</a>'],
  ['a meta refresh', '<meta http-equiv="refresh" content="0;url=https://example.com"><p>p</p>', '<p>p</p>'],
  ['an embedded frame', '<iframe src="https://example.com"></iframe><p>p</p>', '<p>p</p>'],
  ['an svg script', '<svg><script>parent.hit=1</script><a href="javascript:parent.hit=2"><text>t</text></a></svg>', '<svg><a><text>t</text></a></svg>'],
  ['a handler inside a template', '<template><img src="x" onerror="parent.hit=1"></template>', '<template><img src="x"></template>'],
];

const kept: Array<[string, string]> = [
  ['an asset address', '<img src="asset://localhost/%2Fhome%2Fu%2Fa.png">'],
  ['a data image', '<img src="data:image/png;base64,iVBORw==">'],
  ['inline styles and a leading style element', '<style>.hljs{color:red}</style><section style="color: red;"><p>x</p></section>'],
];

const serialised = (fragment: DocumentFragment) => {
  const holder = document.createElement('div');
  holder.append(fragment);
  return holder.innerHTML;
};

describe('sanitizedPreviewPiece', () => {
  it.each(removals)('removes %s', (_name, html, expected) => {
    expect(serialised(sanitizedPreviewPiece(html))).toBe(expected);
  });

  it.each(kept)('keeps %s', (_name, html) => {
    expect(serialised(sanitizedPreviewPiece(html))).toBe(html);
  });

  it('gives nodes that have not run or loaded anything, and nothing for an empty piece', () => {
    const piece = sanitizedPreviewPiece('<img src="x.png" onerror="parent.hit=1"><p>p</p>');
    expect(piece.ownerDocument).not.toBe(document);
    expect(piece.ownerDocument.defaultView).toBeNull();
    expect(sanitizedPreviewPiece('').childNodes).toHaveLength(0);
  });

  // Pieces are sanitised together, side by side: each must come out exactly
  // as it would alone, in every kind of element pieces are parsed in.
  it.each([
    ['pieces of a body', 'div', [...removals.map(([, html]) => html), ...kept.map(([, html]) => html), '', '<h2>同名</h2>', '<a href="#x">x</a>', 'plain < text']],
    ['rows of a table section', 'tbody', ['<tr><td onclick="x()">a</td></tr>\n', '<tr><td><a href="javascript:x()">b</a></td></tr>\n', 'stray text', '<td>cell</td>']],
    ['items of a list', 'ul', ['<li>a<script>x()</script></li>\n', '<li><img src="x" onerror="x()"></li>\n', '<p>not an item</p>']],
    ['sections of a table', 'table', ['<thead><tr><th>h</th></tr></thead>\n', 'text<tbody><tr><td>r</td></tr></tbody>\n']],
  ])('gives %s sanitised together as each alone', (_name, context, pieces) => {
    const together = sanitizedPreviewPieces(pieces, context).map(serialised);
    expect(together).toEqual(pieces.map((html) => serialised(sanitizedPreviewPiece(html, context))));
  });

  // The page is cut at line feeds outside every element as the cutter counts
  // them; a stray end tag or a table row of a raw HTML block can put a cut
  // inside an element the parser still holds open. Each piece is parsed and
  // sanitised alone, so nothing unsafe survives on either side of the cut.
  it.each([
    ['a stray end tag inside a raw block', '<div>\n</b>\n<img src="x" onerror="parent.hit=1">\n<script>parent.hit=2</script>\n</div>\n', 'img'],
    ['a table cut between its rows', '<table>\n</b>\n<tr><td><img src="x" onerror="parent.hit=1"></td></tr>\n<tr><td><a href="javascript:parent.hit=2">x</a></td></tr>\n</table>\n', 'img, a'],
    ['a comment left open in one piece', '<p>a</p>\n<!-- <img src="x" onerror="parent.hit=1">\n<p onclick="parent.hit=2">b</p>\n', 'p'],
    // Too large for one slice: its shell and its rows are parsed and sanitised one by one.
    [
      'a large table cut into its rows',
      `<table onclick="parent.hit=3">\n<tbody>\n${'<tr><td><img src="x" onerror="parent.hit=1"><a href="javascript:parent.hit=2">x</a></td></tr>\n'.repeat(800)}</tbody>\n</table>\n`,
      'table tbody tr td img',
    ],
    ['a large paragraph shown as its text', `<p onclick="parent.hit=1">${'&lt;script&gt;'.repeat(4000)}</p>\n`, 'pre'],
  ])('keeps the page inert across a cut: %s', (_name, html, shown) => {
    const body = document.createElement('div');
    // All of it (no slicing by the clock, the steps run here, not on the
    // page's timers, which would outlive the test): the check is of the whole page.
    const steps: Array<() => void> = [];
    const schedule = (run: () => void) => (steps.push(run), () => {});
    new PreviewBody(body, { prepare: sanitizedPreviewPieces, now: () => 0, schedule }).show(html);
    while (steps.length > 0) steps.shift()!();
    // What is safe in the pieces still shows.
    expect(body.querySelector(shown)).not.toBeNull();
    expect(body.querySelectorAll('script')).toHaveLength(0);
    for (const el of body.querySelectorAll('*')) {
      for (const attr of el.attributes) {
        expect(attr.name.startsWith('on')).toBe(false);
        expect(attr.value).not.toMatch(/javascript:/i);
      }
    }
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
