import { loadavg } from 'node:os';
import { describe, it } from 'vitest';
import { withHighlightCss } from '../../web/convert/highlightThemes';
import { rewriteLocalImages } from '../../web/writing/localImages';
import { convertDocument } from '../../web/writing/previewConversion';
import { ms, paired, quantile, spread } from '../lib/paired';

// The preview's local-picture rewrite (and the theme's style test in front of
// it) on a document's own hostile raw HTML, against the same work on ordinary
// HTML of the same size, taking turns in one run. Goal: hostile / ordinary
// <= 2 at the upper quartile (the rewrite is one pass whatever the text holds). The whole preview
// conversion of the same texts as Markdown is timed the same way. Goals are
// printed, not asserted.

const loadAverage = () =>
  loadavg()
    .map((v) => v.toFixed(2))
    .join(' ');

const resolve = (path: string) => 'asset://localhost/' + encodeURIComponent(path);
const pictures = { folder: '/home/u/文章', assetBase: 'asset://localhost/' };

function fill(unit: string, bytes: number): string {
  return unit.repeat(Math.ceil(bytes / unit.length)).slice(0, bytes);
}

// An article's rendered HTML: prose, local and web pictures, code.
const ordinaryUnit =
  '<p>写作的人把文章存成 Markdown 文件，在实时预览里修改，<strong>然后转换</strong>成平台编辑器能接受的样子。</p>\n' +
  '<p><img src="cover.png" alt="封面"></p>\n<p><img src="/home/u/pics/a%20b.png" alt=""></p>\n' +
  '<p><img src="https://img.example.com/x.png" alt="web"></p>\n<pre><code class="hljs">let a = 1;</code></pre>\n';

// [label, text before the fill, fill unit]
const hostile: Array<[string, string, string]> = [
  ['unclosed "<img " tags', '', '<img '],
  ['a "src=" quote that never closes, then "<img "', '<img src="', 'x <img '],
  ['"<img" tags before one ">"', '', '<img alt=x '],
  ['"<style " with no ">"', '', '<style '],
  // Not hostile: every tag is a picture, each costing what one costs in the
  // ordinary text (which holds one every 97 bytes); shown without a goal.
  ['a local picture every 16 bytes', '', '<img src="a.png>'],
];
const dense = hostile[hostile.length - 1]![0];

const sizes = [160_000, 640_000];

describe('preview local pictures', () => {
  it('rewrite and style test: hostile raw HTML against ordinary HTML of the same size', () => {
    const lines = ['', `load average ${loadAverage()}`, ''];
    lines.push(`${'input (size)'.padEnd(52)} | hostile    | ordinary   | ratio hostile / ordinary`);
    for (const bytes of sizes) {
      const ordinary = fill(ordinaryUnit, bytes);
      for (const [label, lead, unit] of hostile) {
        const text = lead + fill(unit, bytes - lead.length);
        const work = (html: string) => () => withHighlightCss(rewriteLocalImages(html, resolve, pictures.folder), 'one-dark');
        const r = paired(15, { run: work(text), calls: 3 }, { run: work(ordinary), calls: 3 });
        // Judged at the upper quartile, as every goal is.
        const p75 = quantile(r.ratios, 0.75);
        lines.push(
          `${`${label} (${bytes / 1000} KB)`.padEnd(52)} | ${ms(r.subject)} | ${ms(r.reference)} | ${spread(r.ratios)}${label === dense ? '' : ` goal <= 2: ${p75 <= 2 ? 'met' : 'MISSED'}`}`,
        );
      }
    }
    console.log(lines.join('\n'));
  });

  it('the whole preview conversion: hostile raw HTML in Markdown against an ordinary article of the same size', () => {
    const lines = ['', `${'input (160 KB of Markdown)'.padEnd(52)} | hostile    | ordinary   | ratio hostile / ordinary`];
    const bytes = 160_000;
    const ordinary = fill('写作的人把文章存成 Markdown 文件。![封面](cover.png) ![web](https://img.example.com/x.png)\n\n', bytes);
    for (const [label, lead, unit] of hostile) {
      const text = '<div>\n' + lead + fill(unit, bytes);
      const job = (doc: string) => () => convertDocument({ doc, platformId: 'weixin', canvas: false, highlightThemeId: 'one-dark', pictures });
      const r = paired(5, { run: job(text), calls: 1 }, { run: job(ordinary), calls: 1 });
      lines.push(`${label.padEnd(52)} | ${ms(r.subject)} | ${ms(r.reference)} | ${spread(r.ratios)}`);
    }
    console.log(lines.join('\n'));
  });
});
