// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { isPiece, pageEnd, workerEnd, type ConversionAnswer, type TextPiece } from './conversionWire';
import { PreviewBody } from './previewBody';
import { convertDocument } from './previewConversion';
import { attachLimit, frameWorkMs, layoutBudgetMs, sliceBudgetMs } from './previewPacing';
import { largePiece } from './largePieces';
import { previewPlan, withLastLineFeed } from './previewPlan';
import { perBlock } from './previewTables';

const pieces = (...p: string[]) => p.map((x) => `<p>${x}</p>\n`).join('');

// The page as it reads once the plain blocks that hold a step's pieces are
// taken away (the pieces themselves never are such blocks here).
function flat(root: Element): string {
  const copy = root.cloneNode(true) as Element;
  for (const group of [...copy.querySelectorAll('div')].reverse()) if (group.attributes.length === 0) group.replaceWith(...group.childNodes);
  return copy.innerHTML;
}

// The page the engine would make of the whole HTML at once.
function whole(html: string): string {
  const page = document.createElement('div');
  page.innerHTML = html;
  return page.innerHTML;
}

function setup(options: { sliced?: boolean; pieceMs?: number; layoutMs?: (body: HTMLElement) => number } = {}) {
  const body = document.createElement('div');
  const queue: Array<() => void> = [];
  // Each slice as it ran: when, and whether it waited for the page to be drawn.
  const slices: Array<{ at: number; afterFrame: boolean }> = [];
  let clock = 0;
  const told: boolean[] = [];
  const prepared: string[] = [];
  const preview = new PreviewBody(body, {
    onPending: (pending) => told.push(pending),
    prepare: (batch) =>
      batch.map((piece) => {
        prepared.push(piece);
        clock += options.pieceMs ?? 0;
        const template = document.createElement('template');
        template.innerHTML = piece.replace(/<script>.*?<\/script>/g, '');
        return template.content;
      }),
    schedule: (run, afterFrame) => {
      const slice = () => {
        slices.push({ at: clock, afterFrame });
        run();
      };
      queue.push(slice);
      return () => queue.splice(queue.indexOf(slice), 1);
    },
    // Sliced: every piece takes longer than a slice may.
    now: () => (options.sliced ? (clock += sliceBudgetMs) : clock),
    layout: options.layoutMs && (() => void (clock += options.layoutMs!(body))),
  });
  const drain = () => {
    while (queue.length > 0) queue.shift()!();
  };
  return { body, preview, queue, drain, told, prepared, slices, clock: () => clock };
}

// The HTML each step put on the page: pieces into the body, parts into a shell.
function recordSteps(body: HTMLElement) {
  const steps: number[] = [];
  const size = (fragment: Node) => [...fragment.childNodes].reduce((n, c) => n + (c instanceof Element ? c.outerHTML.length : (c.textContent?.length ?? 0)), 0);
  const insertBefore = body.insertBefore.bind(body);
  body.insertBefore = <T extends Node>(node: T, child: Node | null) => {
    steps.push(size(node));
    return insertBefore(node, child);
  };
  const appendChild = Element.prototype.appendChild;
  Element.prototype.appendChild = function <T extends Node>(this: Element, node: T): T {
    if (this.isConnected || body.contains(this)) steps.push(size(node));
    return appendChild.call(this, node) as T;
  };
  return { steps, restore: () => (Element.prototype.appendChild = appendChild) };
}

// The HTML of each step that showing `html` put on the page.
function stepsShowing({ body, preview, drain }: ReturnType<typeof setup>, html: string): number[] {
  const { steps, restore } = recordSteps(body);
  try {
    preview.show(html);
    drain();
  } finally {
    restore();
  }
  return steps;
}

describe('PreviewBody', () => {
  it('shows the prepared pieces, and replaces only the pieces that changed', () => {
    const { body, preview } = setup();
    preview.show(pieces('a', 'b', 'c'));
    expect(body.innerHTML).toBe(pieces('a', 'b', 'c'));
    const [first, , third] = [...body.querySelectorAll('p')];
    preview.show(pieces('a', 'B!', 'c'));
    expect(body.innerHTML).toBe(pieces('a', 'B!', 'c'));
    const after = [...body.querySelectorAll('p')];
    expect(after[0]).toBe(first);
    expect(after[2]).toBe(third);
    preview.show(pieces('a', 'c', 'd'));
    expect(body.innerHTML).toBe(pieces('a', 'c', 'd'));
    preview.show('');
    expect(body.innerHTML).toBe('');
  });

  it('applies a large change in slices and lets a newer text take over from what is shown', () => {
    const { body, preview, queue, drain } = setup({ sliced: true });
    preview.show(pieces('1', '2', '3', '4'));
    expect(preview.pending).toBe(true);
    expect(body.querySelectorAll('p').length).toBeLessThan(4);
    queue.shift()!();
    preview.show(pieces('1', 'x', '4', '5'));
    drain();
    expect(preview.pending).toBe(false);
    expect(body.innerHTML).toBe(pieces('1', 'x', '4', '5'));
  });

  it('puts a long change on the page in a few growing steps, the first slice at once', () => {
    const { body, preview, queue, drain, told } = setup({ sliced: true });
    const inserts: number[] = [];
    const insertBefore = body.insertBefore.bind(body);
    body.insertBefore = <T extends Node>(node: T, child: Node | null) => {
      inserts.push(node.childNodes.length);
      return insertBefore(node, child);
    };
    const all = Array.from({ length: 64 }, (_, i) => String(i));
    preview.show(pieces(...all));
    // One piece per slice here: the first shows before the page gets the thread back.
    expect(body.querySelectorAll('p')).toHaveLength(1);
    drain();
    expect(flat(body)).toBe(pieces(...all));
    expect(queue).toHaveLength(0);
    // Each step puts as many pieces on the page as were there before it.
    expect(inserts.map((nodes) => nodes / 2)).toEqual([1, 1, 2, 4, 8, 16, 32]);
    // Pending from the first slice to the last, told once each way.
    expect(told).toEqual([true, false]);
  });

  it('compares a newer text with the pieces made but not yet on the page', () => {
    const { body, preview, queue, drain } = setup({ sliced: true });
    preview.show(pieces('1', '2', '3', '4', '5', '6', '7', '8'));
    queue.shift()!();
    queue.shift()!();
    // Two pieces show, the third is made and held back, the rest are to come.
    expect(body.querySelectorAll('p')).toHaveLength(2);
    const second = body.querySelectorAll('p')[1];
    preview.show(pieces('1', '2', 'three', '4', '5', 'six', '7', '8'));
    drain();
    expect(body.innerHTML).toBe(pieces('1', '2', 'three', '4', '5', 'six', '7', '8'));
    expect(body.querySelectorAll('p')[1]).toBe(second);
  });

  it('keeps the last piece when text is added after it (the converter trims its output)', () => {
    const { body, preview } = setup();
    preview.show('<p>a</p>\n<p>b</p>');
    const b = body.querySelectorAll('p')[1];
    preview.show('<p>a</p>\n<p>b</p>\n<p>c</p>');
    expect(body.querySelectorAll('p')[1]).toBe(b);
    expect(body.textContent).toBe('a\nb\nc\n');
  });

  it('shows each piece as prepared', () => {
    const { body, preview } = setup();
    preview.show('<p>a</p><script>x()</script>\n');
    expect(body.innerHTML).toBe('<p>a</p>\n');
  });

  it('keeps the pieces in order when a piece gives no nodes', () => {
    const { body, preview } = setup();
    preview.show('<script>a</script>\n<p>b</p>\n');
    preview.show('<p>a</p>\n<script>a</script>\n<p>b</p>\n');
    expect(body.innerHTML).toBe('<p>a</p>\n\n<p>b</p>\n');
  });
});

describe('PreviewBody with the cuts worked out beforehand', () => {
  const rows = (n: number) => Array.from({ length: n }, (_, i) => `<tr><td>row ${i} ${'x'.repeat(60)}</td></tr>\n`).join('');
  const html = `<style>p{}</style><p>before</p>\n<table>\n<tbody>\n${rows(1500)}</tbody>\n</table>\n<p>after</p>`;
  const styleLength = '<style>p{}</style>'.length;

  it('shows what the page would cut itself, never preparing a large piece whole', () => {
    const planned = setup({ sliced: true });
    planned.preview.show(html, previewPlan(html.slice(styleLength)), styleLength);
    planned.drain();
    const own = setup({ sliced: true });
    own.preview.show(html);
    own.drain();
    expect(planned.body.innerHTML).toBe(own.body.innerHTML);
    expect(planned.body.querySelectorAll('tr')).toHaveLength(1500);
    expect(Math.max(...planned.prepared.map((p) => p.length))).toBeLessThan(largePiece);
    // Once in, an edit elsewhere keeps the table's nodes.
    const table = planned.body.querySelector('table');
    const edited = html.replace('after', 'after!');
    planned.preview.show(edited, previewPlan(edited.slice(styleLength)), styleLength);
    planned.drain();
    expect(planned.body.querySelector('table')).toBe(table);
    expect(planned.body.lastElementChild?.textContent?.trim()).toBe('after!');
  });

  it('takes the planned cuts, and cuts itself where the plan was made for another HTML', () => {
    const two = '<p>a</p>\n<p>b</p>\n';
    const onePiece = { length: two.length, ends: new Uint32Array([two.length]), large: new Map() };
    const { preview, prepared, body } = setup();
    preview.show(two, onePiece);
    expect(prepared).toEqual([two]);
    preview.show(`${two}<p>c</p>\n`, onePiece);
    expect(prepared.slice(1)).toEqual(['<p>a</p>\n', '<p>b</p>\n', '<p>c</p>\n']);
    expect(body.innerHTML).toBe(`${two}<p>c</p>\n`);
  });
});

describe('PreviewBody showing conversions that reached the page in pieces', () => {
  const headings = (n: number, word: string) => Array.from({ length: n }, (_, i) => `## ${word} ${i}\n\n正文一句 **${i}**。\n\n`).join('');
  const at = (text: string, i: number, insert: string, cut = 0) => text.slice(0, i) + insert + text.slice(i + cut);
  const pasted = headings(1800, '小标题');
  const grown = at(pasted, 30_000, headings(2000, '又一个'));
  // Each row: the documents converted one after another.
  const rows: Array<[string, string[]]> = [
    ['a long paste', [pasted]],
    ['a long paste, then a keystroke', [pasted, at(pasted, 20_000, 'k')]],
    ['a long paste into a long text, then a cut across it', [pasted, grown, at(grown, 10_000, '', 50_000)]],
    ['a long text, then a short one, then long again', [pasted, '# short', at(pasted, 0, '# again\n')]],
  ];
  // Each text's page is compared once the row's last text is in (parsing
  // and reading a page of 800 KB takes a second or two here): a piece put
  // wrong earlier stays wrong, as the later texts keep what they share.
  it.each(rows)('%s: the page as the HTML parsed at once', (_, docs) => {
    const page = pageEnd();
    const posted: Array<ConversionAnswer | TextPiece> = [];
    const worker = workerEnd((p) => posted.push(p));
    const { body, preview, drain } = setup();
    let inPieces = 0;
    let html = '';
    docs.forEach((doc, id) => {
      const { job } = worker.request(page.request(id, { platformId: 'weixin', canvas: false, doc }));
      posted.push(worker.answer(id, convertDocument(job)));
      for (const message of posted.splice(0)) {
        if (isPiece(message)) {
          page.piece(message);
          inPieces++;
          continue;
        }
        const { result } = page.answer(message);
        html = result.previewHtml ?? result.html;
        expect(result.previewPlan?.source?.join('')).toBe(html);
        preview.show(html, result.previewPlan);
        drain();
      }
    });
    expect(inPieces).toBeGreaterThan(0);
    // The page gives the last piece back the line feed the converter trimmed.
    expect(flat(body)).toBe(whole(withLastLineFeed(html)));
  }, 60_000);
});

describe('PreviewBody putting a long change on the page', () => {
  // However fast the pieces are made, the engine lays out and styles each
  // step's HTML at once: no step may hold more than the limit (and one piece).
  it.each([
    ['top-level pieces', Array.from({ length: 80 }, (_, i) => `<p>${i}${'p'.repeat(10_000)}</p>\n`).join(''), 'p', 80],
    ['the items of one large list', `<ul>\n${Array.from({ length: 8000 }, (_, i) => `<li>${i}${'i'.repeat(80)}</li>\n`).join('')}</ul>\n`, 'li', 8000],
  ])('puts %s on the page in steps within the limit', (_name, html, tag, count) => {
    const shown = setup();
    const steps = stepsShowing(shown, html);
    expect(shown.body.querySelectorAll(tag)).toHaveLength(count);
    expect(Math.max(...steps)).toBeLessThanOrEqual(attachLimit + 10_100);
  });
});

describe('PreviewBody letting the engine draw the page', () => {
  it('waits for the page to be drawn after each step, and after a frame of slices', () => {
    const { body, preview, queue, slices, clock } = setup({ pieceMs: 3 });
    const steps: number[] = [];
    preview.show(pieces(...Array.from({ length: 400 }, (_, i) => `p${i}`)));
    // After each slice: whether it put a step on the page.
    let shown = body.querySelectorAll('p').length;
    const stepped: boolean[] = [];
    while (queue.length > 0) {
      queue.shift()!();
      const now = body.querySelectorAll('p').length;
      stepped.push(now > shown);
      if (now > shown) steps.push(clock());
      shown = now;
    }
    expect(shown).toBe(400);
    expect(steps.length).toBeGreaterThan(2);
    // The slice after a step waits for the frame; so does the first after a
    // frame's worth of slices, and no more than that runs before it.
    slices.forEach((slice, k) => {
      if (k > 0 && stepped[k - 1]) expect(slice.afterFrame).toBe(true);
    });
    let drawn = 0;
    for (const slice of slices) {
      if (slice.afterFrame) drawn = slice.at;
      else expect(slice.at - drawn).toBeLessThan(frameWorkMs + sliceBudgetMs);
    }
    expect(slices.some((slice) => !slice.afterFrame)).toBe(true);
  });
});

describe('PreviewBody sizing its steps by their layout', () => {
  const paragraphs = (n: number, length: number) => pieces(...Array.from({ length: n }, (_, i) => `${i} ${'字'.repeat(length)}`));
  // The engine's style and layout of a step costs what the step adds: here
  // so many milliseconds a code unit of HTML.
  it.each([
    ['paragraphs dear to lay out', paragraphs(3000, 200), 0.01],
    ['a paragraph too long for a slice, shown as text in parts', `<p>${'字'.repeat(300_000)}</p>\n<p>end</p>\n`, 0.003],
    ['paragraphs cheap to lay out', paragraphs(3000, 200), 0.00002],
  ])('%s: no step after the first takes longer than the budget, and cheap ones grow', (_name, html, msPerUnit) => {
    let laidOut = 0;
    const costs: number[] = [];
    const { body, preview, drain } = setup({
      layoutMs: (body) => {
        const size = body.innerHTML.length;
        costs.push((size - laidOut) * msPerUnit);
        laidOut = size;
        return costs.at(-1)!;
      },
    });
    preview.show(html);
    drain();
    expect(body.textContent?.trim().endsWith(html.includes('end') ? 'end' : '字')).toBe(true);
    expect(Math.max(...costs.slice(1))).toBeLessThanOrEqual(layoutBudgetMs);
    // And not needlessly many: the steps fill the budget, or the limit.
    const total = costs.reduce((a, b) => a + b, 0);
    expect(costs.length).toBeLessThan(Math.max(total / (layoutBudgetMs / 3), (2 * html.length) / attachLimit) + 8);
  });

  it('grows its steps again after a first layout that was dear (the page laid out for the first time)', () => {
    const html = paragraphs(3000, 200);
    let laidOut = 0;
    const costs: number[] = [];
    const shown = setup({
      layoutMs: (body) => {
        const size = body.innerHTML.length;
        // The first step costs what a step of an eighth of it would be allowed.
        costs.push(costs.length === 0 ? 8 * layoutBudgetMs : (size - laidOut) * 0.00002);
        laidOut = size;
        return costs.at(-1)!;
      },
    });
    const steps = stepsShowing(shown, html);
    expect(flat(shown.body)).toBe(whole(html));
    // Cut to a few kilobytes by the first, the steps grow back to the limit.
    expect(Math.max(...steps)).toBeGreaterThan(attachLimit / 2);
    expect(steps.length).toBeLessThan((2 * html.length) / attachLimit + 16);
  });

  it('takes larger steps where even the least step is over the budget, whatever its size', () => {
    const html = paragraphs(6000, 200);
    let laidOut = 0;
    const costs: number[] = [];
    const shown = setup({
      layoutMs: (body) => {
        const size = body.innerHTML.length;
        // Every other step costs four budgets before its size counts at all.
        const fixed = costs.length % 2 === 0 ? 4 * layoutBudgetMs : 0;
        costs.push(fixed + (size - laidOut) * 0.0002);
        laidOut = size;
        return costs.at(-1)!;
      },
    });
    const steps = stepsShowing(shown, html);
    expect(flat(shown.body)).toBe(whole(html));
    // Shrinking them would only make more of the dear steps: they grow past
    // the least size, and their cost stays near the fixed part's.
    expect(Math.max(...steps)).toBeGreaterThan(32 * 1024);
    expect(steps.length).toBeLessThan(html.length / (16 * 1024));
    expect(Math.max(...costs.slice(1))).toBeLessThanOrEqual(3 * 4 * layoutBudgetMs);
  });
});

describe('PreviewBody with a large piece', () => {
  const bigList = (n: number, word = 'item') =>
    `<ul>\n${Array.from({ length: n }, (_, i) => `<li>${word} ${i} ${'x'.repeat(40)}</li>\n`).join('')}</ul>\n`;

  it('puts a list too large for a slice into its shell part by part; the page ends as with the whole', () => {
    const { body, preview, queue, drain } = setup({ sliced: true });
    const html = bigList(1000);
    preview.show(`<p>before</p>\n${html}<p>after</p>\n`);
    expect(queue.length).toBe(1);
    expect(body.querySelectorAll('li').length).toBeLessThan(1000);
    drain();
    expect(flat(body)).toBe(whole(`<p>before</p>\n${html}<p>after</p>\n`));
  });

  it('makes a large piece again when a newer text comes before its last part is in', () => {
    const { body, preview, queue, drain } = setup({ sliced: true });
    const html = bigList(1000);
    preview.show(html);
    for (let i = 0; i < 5; i++) queue.shift()!();
    expect(body.querySelectorAll('li').length).toBeLessThan(1000);
    // The same list: what shows is not all of it, so it is made again.
    preview.show(`${html}<p>end</p>\n`);
    drain();
    expect(body.querySelectorAll('li')).toHaveLength(1000);
    expect(body.querySelectorAll('ul')).toHaveLength(1);
    expect(body.lastElementChild?.textContent?.trim()).toBe('end');
    // Once all of it is in, an edit elsewhere keeps the list's nodes.
    const list = body.querySelector('ul');
    preview.show(`${html}<p>end!</p>\n`);
    drain();
    expect(body.querySelector('ul')).toBe(list);
  });
});

describe('PreviewBody grouping a long change', () => {
  const numbered = (from: number, to: number, word = 'p') => pieces(...Array.from({ length: to - from }, (_, i) => `${word}${from + i}`));
  const list = (n: number) => `<ul>\n${Array.from({ length: n }, (_, i) => `<li>item ${i} ${'x'.repeat(60)}</li>\n`).join('')}</ul>\n`;

  // Each case: a first text, then the next; the page ends as the whole of
  // the next would, and as few blocks as the steps stand in the body.
  it.each([
    ['an edit in the middle of a long article', numbered(0, 600), numbered(0, 300) + pieces('changed') + numbered(301, 600)],
    ['a long paste into the middle', numbered(0, 600), numbered(0, 250) + numbered(0, 500, 'new') + numbered(250, 600)],
    ['a long paste right before a step', numbered(0, 600), numbered(0, 1) + numbered(0, 500, 'new') + numbered(1, 600)],
    ['most of the article taken out', numbered(0, 600), numbered(0, 5) + numbered(590, 600)],
    ['everything replaced', numbered(0, 600), numbered(0, 700, 'other')],
    ['a list of thousands of items, then text after it', list(3000), `${list(3000)}<p>after</p>\n`],
  ])('%s', (_name, first, next) => {
    const { body, preview, drain } = setup({ sliced: true });
    preview.show(first);
    drain();
    expect(flat(body)).toBe(whole(first));
    const kept = [body.querySelector('p, li'), [...body.querySelectorAll('p, ul')].at(-1)];
    preview.show(next);
    drain();
    expect(flat(body)).toBe(whole(next));
    // The steps' pieces stand in blocks of their own, none left empty.
    expect(body.childNodes.length).toBeLessThan(Math.max(20, body.querySelectorAll('p').length / 10));
    for (const child of body.children) if (child.localName === 'div') expect(child.childNodes.length).toBeGreaterThan(0);
    // What stayed the same kept its nodes.
    if (next.startsWith(first.slice(0, 20))) expect(body.contains(kept[0]!)).toBe(true);
    if (next.endsWith(first.slice(-20))) expect(body.contains(kept[1]!)).toBe(true);
  });

  it('puts the items of a large list in blocks inside the list, and keeps a short edit out of blocks', () => {
    const { body, preview, drain } = setup({ sliced: true });
    preview.show(list(3000));
    drain();
    const ul = body.querySelector('ul')!;
    expect(ul.children.length).toBeLessThan(300);
    expect(ul.querySelectorAll('li')).toHaveLength(3000);
    preview.show(`<p>a</p>\n${list(3000)}`);
    drain();
    expect(body.querySelector('ul')).toBe(ul);
    expect(body.firstElementChild?.localName).toBe('p');
  });
});

describe('PreviewBody putting a long table on the page', () => {
  const table = (n: number, word = 'row') =>
    `<table style="width: 100%; margin: 1.2em 0">\n<thead>\n<tr><th>a</th><th>b</th></tr>\n</thead>\n<tbody>\n${Array.from({ length: n }, (_, i) => `<tr><td>${word} ${i}</td><td>${'x'.repeat(60)}</td></tr>\n`).join('')}</tbody>\n</table>\n`;
  const rowsOf = (root: Element) => [...root.querySelectorAll('tr')].map((row) => row.outerHTML);
  const whole = (html: string) => {
    const page = document.createElement('div');
    page.innerHTML = html;
    return page;
  };

  it('shows the rows in consecutive tables that read as one, which go with it', () => {
    // Rows dear to lay out: the steps are a few rows each, and the tables many.
    let laidOut = 0;
    const { body, preview, drain } = setup({
      sliced: true,
      layoutMs: (body) => {
        const size = body.innerHTML.length;
        const ms = (size - laidOut) * 0.05;
        laidOut = size;
        return ms;
      },
    });
    const html = `<p>before</p>\n${table(3600)}<p>after</p>\n`;
    preview.show(html);
    drain();
    const tables = [...body.querySelectorAll('table')] as HTMLTableElement[];
    expect(tables.length).toBeGreaterThan(3 * perBlock);
    // Every row once, in order; the header only at the top.
    expect(rowsOf(body)).toEqual(rowsOf(whole(html)));
    expect(tables.slice(1).every((t) => t.tHead === null)).toBe(true);
    // The tables that continue it stand in a few plain blocks, not as many of the body's children.
    expect(body.children.length).toBeLessThanOrEqual(Math.ceil(tables.length / perBlock) + 3);
    // Next to each other once the blocks are gone, no space at the seams; the outer margins stay.
    const seamless = document.createElement('div');
    seamless.innerHTML = flat(body);
    const read = [...seamless.querySelectorAll('table')];
    tables.forEach((t, i) => {
      if (i > 0) expect(read[i]!.previousElementSibling).toBe(read[i - 1]);
      expect(t.style.getPropertyValue('margin-top')).toBe(i === 0 ? '1.2em' : '0px');
      expect(t.style.getPropertyValue('margin-bottom')).toBe(i === tables.length - 1 ? '1.2em' : '0px');
    });
    expect(body.lastElementChild?.textContent?.trim()).toBe('after');
    // An edit elsewhere keeps them; a changed table replaces all of them.
    preview.show(html.replace('after', 'after!'));
    drain();
    expect([...body.querySelectorAll('table')].at(-1)).toBe(tables.at(-1));
    const edited = html.replace('row 2999', 'row last');
    preview.show(edited);
    drain();
    expect(rowsOf(body)).toEqual(rowsOf(whole(edited)));
    expect(tables.some((t) => body.contains(t))).toBe(false);
  });

  it('takes away the tables already shown when a newer text comes before the last rows', () => {
    const { body, preview, queue, drain } = setup({ sliced: true });
    preview.show(table(3000));
    for (let i = 0; i < 40; i++) queue.shift()!();
    expect(body.querySelectorAll('table').length).toBeGreaterThan(1);
    preview.show(`<p>only</p>\n`);
    drain();
    expect(body.innerHTML).toBe('<p>only</p>\n');
  });
});
