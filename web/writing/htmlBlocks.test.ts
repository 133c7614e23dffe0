import { describe, expect, it } from 'vitest';
import { splitTopLevel } from './htmlBlocks';

describe('splitTopLevel', () => {
  it.each([
    ['one piece per top-level line', '<p>a</p>\n<p>b</p>\n', ['<p>a</p>\n', '<p>b</p>\n']],
    ['line feeds inside an element stay in it', '<ul>\n<li>x</li>\n</ul>\n<p>y</p>', ['<ul>\n<li>x</li>\n</ul>\n', '<p>y</p>']],
    ['a ">" in a quoted attribute', '<img alt="a>b" src="x">\n<p>c</p>', ['<img alt="a>b" src="x">\n', '<p>c</p>']],
    ['a script is text up to its end tag', '<script>if (a<b) {\n}</SCRIPT>\n<p>x</p>', ['<script>if (a<b) {\n}</SCRIPT>\n', '<p>x</p>']],
    ['a style element', '<style>.a>b{}\n</style><h1>t</h1>\n', ['<style>.a>b{}\n</style><h1>t</h1>\n']],
    ['an element left open keeps the rest whole', '<div>\n<p>a</p>\n<p>b</p>', ['<div>\n<p>a</p>\n<p>b</p>']],
    ['a stray end tag', '</div>\n<p>a</p>', ['</div>\n', '<p>a</p>']],
    ['a comment across lines', '<!--\n-->\n<p>a</p>', ['<!--\n-->\n', '<p>a</p>']],
    ['a "<" that starts no tag', 'a < b\nc', ['a < b\n', 'c']],
    ['self-closing and void elements', '<br/>\n<hr>\n<x-y/>\n', ['<br/>\n', '<hr>\n', '<x-y/>\n']],
    ['empty text', '', []],
  ])('%s', (_name, html, pieces) => {
    const cut = splitTopLevel(html);
    expect(cut).toEqual(pieces);
    expect(cut.join('')).toBe(html);
  });

});
