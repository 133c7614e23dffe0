import { describe, expect, it } from 'vitest';
import { containerParts, largePiece, largePieceParts, longTextNote, pieceText, textPartLength } from './largePieces';

describe('largePieceParts', () => {
  it('leaves a piece within the limit whole', () => {
    expect(largePieceParts(`<p>${'a'.repeat(largePiece - 10)}</p>\n`)).toBeNull();
  });

  it('cuts a list, a table body and a quote into shell and children that join to the inner HTML', () => {
    const items = Array.from({ length: 3 }, (_, i) => `<li>item ${i}</li>\n`).join('');
    const cases = [
      { html: `<ul class="x">\n${items}</ul>\n`, shell: '<ul class="x"></ul>\n', context: 'ul', inner: `\n${items}` },
      { html: '<TBODY>\n<tr><td>a</td></tr>\n<tr><td>b</td></tr>\n</TBODY>', shell: '<TBODY></tbody>', context: 'tbody', inner: '\n<tr><td>a</td></tr>\n<tr><td>b</td></tr>\n' },
      { html: '<blockquote title="a>b">\n<p>a</p>\n<p>b</p>\n</blockquote>\n', shell: '<blockquote title="a>b"></blockquote>\n', context: 'blockquote', inner: '\n<p>a</p>\n<p>b</p>\n' },
    ];
    for (const c of cases) {
      const parts = containerParts(c.html);
      expect(parts?.shell).toBe(c.shell);
      expect(parts?.context).toBe(c.context);
      expect(parts?.children.join('')).toBe(c.inner);
    }
  });

  it('does not cut what is not one such element holding something', () => {
    for (const html of ['<p>a</p>\n', '<ul>\n</ul>\n', '<ul>\n<li>a</li>\n</ul>\n<p>after</p>', '<pre><code>x\ny</code></pre>', '<ul/>', 'text'])
      expect(containerParts(html)).toBeNull();
  });

  it('shows a large piece that is no such element as its text in short parts, after a note', () => {
    const text = '中'.repeat(largePiece + 5) + ' <&> \u{1F600}';
    const html = `<p>${text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;')}</p>\n`;
    const parts = largePieceParts(html)!;
    expect(parts.children[0]).toContain(longTextNote);
    expect(parts.children).toHaveLength(1 + Math.ceil((text.length + 1) / textPartLength));
    const shown = parts.children.slice(1).map((c) => pieceText(c).replace(/\n$/, '')).join('');
    expect(shown).toBe(`${text}\n`);
  });

  it('reads character references and keeps a surrogate pair in one part', () => {
    expect(pieceText('<b>a&amp;b&#x41;&#66;&nbsp;&bogus;&#xD800;</b>')).toBe('a&bAB\u00a0&bogus;\ufffd');
    const parts = largePieceParts(`<p>${'a'.repeat(textPartLength - 1)}\u{1F600}${'b'.repeat(largePiece)}</p>`)!;
    expect(pieceText(parts.children[1]!).replace(/\n$/, '').endsWith('\u{1F600}')).toBe(true);
  });
});
