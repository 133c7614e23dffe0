import { describe, expect, it } from 'vitest';
import { splitTopLevel } from './htmlBlocks';
import { joinedParts, largePiece, type CutPiece } from './largePieces';
import { plannedPieces, previewPlan, withLastLineFeed } from './previewPlan';

const rows = (n: number) => Array.from({ length: n }, (_, i) => `<tr><td>row ${i} ${'x'.repeat(60)}</td></tr>\n`).join('');
const items = (n: number) => Array.from({ length: n }, (_, i) => `<li>item ${i} ${'y'.repeat(60)}</li>\n`).join('');
const largeTable = `<table>\n<thead>\n<tr><th>a</th></tr>\n</thead>\n<tbody>\n${rows(800)}</tbody>\n</table>\n`;
const largeList = `<ul>\n${items(800)}</ul>\n`;
const longParagraph = `<p>${'中'.repeat(largePiece + 10)}</p>\n`;

describe('previewPlan', () => {
  // The page takes the plan's cuts in place of its own: they must be the same.
  it.each([
    ['nothing', ''],
    ['paragraphs without the last line feed', '<p>a</p>\n<p>b</p>\n<p>c</p>'],
    ['raw blocks, comments and stray tags', '<div>\n<p>a</p>\n</div>\n<!-- x\ny -->\n</b>\n<p>a < b</p>\n<script>\n</script>\n'],
    ['a large table between paragraphs', `<p>before</p>\n${largeTable}<p>after</p>\n`],
    ['a large list', largeList],
    ['a long paragraph', longParagraph],
  ])('cuts %s as the page does, before and after a style element', (_name, html) => {
    const plan = previewPlan(html);
    expect(plannedPieces(html, plan, 0)).toEqual(splitTopLevel(withLastLineFeed(html)));
    if (html === '') return;
    const styled = `<style>p{color:red}\ncode{}</style>${html}`;
    expect(plannedPieces(styled, plan, styled.length - html.length)).toEqual(splitTopLevel(withLastLineFeed(styled)));
  });

  // The HTML as it reached the page in pieces: cut anywhere, a piece of one
  // unit, a cut between the halves of a pair of surrogates, pieces that a
  // top-level piece spans whole.
  it.each([
    ['paragraphs without the last line feed', '<p>a</p>\n<p>b</p>\n<p>c</p>', [3, 9, 10, 11]],
    ['a large table between paragraphs', `<p>before</p>\n${largeTable}<p>after</p>\n`, [1, 2000, 2001, 40_000]],
    ['a long paragraph', longParagraph, [5000, 30_000]],
    ['a pair of surrogates cut in two', '<p>😀</p>\n<p>b</p>\n', [4]],
    ['one piece', '<p>a</p>\n<p>b</p>\n', []],
  ])('cuts %s from its pieces as from the whole', (_name, html, cuts) => {
    const source = [0, ...cuts, html.length].slice(1).map((end, i, ends) => html.slice(i === 0 ? 0 : ends[i - 1], end));
    expect(source.join('')).toBe(html);
    const plan = { ...previewPlan(html), source };
    expect(plannedPieces(html, plan, 0)).toEqual(splitTopLevel(withLastLineFeed(html)));
  });

  it('cuts from the whole HTML where its pieces are not of it', () => {
    const html = '<p>a</p>\n<p>b</p>\n';
    expect(plannedPieces(html, { ...previewPlan(html), source: ['<p>a</p>\n'] }, 0)).toEqual(['<p>a</p>\n', '<p>b</p>\n']);
    const styled = `<style></style>${html}`;
    expect(plannedPieces(styled, { ...previewPlan(html), source: [html] }, 15)).toEqual(['<style></style><p>a</p>\n', '<p>b</p>\n']);
  });

  it('is refused for another HTML', () => {
    const plan = previewPlan('<p>a</p>\n<p>b</p>\n');
    expect(plannedPieces('<p>a</p>\n<p>bc</p>\n', plan, 0)).toBeNull();
    expect(plannedPieces('<p>a</p>\n<p>b</p>\n', plan, 1)).toBeNull();
    expect(plannedPieces('', previewPlan('<p>a</p>'), 0)).toBeNull();
    expect(plannedPieces('x', previewPlan(''), 1)).toBeNull();
  });

  it('cuts the large pieces, a large child of one too, and the parts join to the piece again', () => {
    const html = `<p>before</p>\n${largeTable}${largeList}<p>small</p>\n`;
    const plan = previewPlan(html);
    expect([...plan.large.keys()]).toEqual([1, 2]);
    const table = plan.large.get(1)!;
    expect(table.context).toBe('table');
    const body = table.children.find((child): child is CutPiece => typeof child !== 'string');
    expect(body?.context).toBe('tbody');
    expect(body?.children.every((row) => typeof row === 'string' && row.length < largePiece)).toBe(true);
    expect(joinedParts(table)).toBe(largeTable);
    expect(joinedParts(plan.large.get(2)!)).toBe(largeList);
    // A long paragraph's parts are its text, not its HTML.
    const text = previewPlan(longParagraph).large.get(0)!;
    expect(text.context).toBe('div');
    expect(text.children.length).toBeGreaterThan(2);
  });
});
