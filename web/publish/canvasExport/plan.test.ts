import { afterAll, describe, expect, it } from 'vitest';
import type { CanvasModule, ModuleKind } from '../../canvas/model';
import { exportFileName } from './exportFileName';
import { exportPngWidth } from './exportSize';
import { frameExportPlan, panoramaExportPlan, type PlanWorkspace } from './plan';
import { exportPlanHtml, exportPlanImages, splitParagraphs } from './planHtml';

const previousZone = process.env.TZ;
process.env.TZ = 'America/Los_Angeles';
afterAll(() => {
  if (previousZone === undefined) delete process.env.TZ;
  else process.env.TZ = previousZone;
});

function mod(id: string, kind: ModuleKind, x: number, y: number, extra: Partial<CanvasModule> = {}): CanvasModule {
  return { id, kind, title: '', x, y, w: 300, h: 200, z: 1, ...extra };
}

function ws(modules: CanvasModule[], notes = '', frames = [{ id: 'f1', title: '第一屏', x: 0, y: 0, w: 415, h: 737 }]): PlanWorkspace {
  return { modules, frames, notes };
}

const inFrame = { frameId: 'f1' };

describe('frame plans', () => {
  it('reads images by y then x, stably; notes last and once, titled after the upper one', () => {
    const plan = frameExportPlan(
      ws(
        [
          mod('n-low', 'notes', 0, 500, { ...inFrame, title: '下面的便签' }),
          mod('b', 'image', 200, 100, { ...inFrame, src: '/b.png' }),
          mod('n-top', 'notes', 0, -50, inFrame),
          mod('a', 'image', 0, 100, { ...inFrame, src: '/a.png', title: '甲' }),
          mod('c1', 'image', 50, 300, { ...inFrame, src: '/c.png' }),
          mod('c2', 'image', 50, 300, { ...inFrame }),
          mod('out', 'image', 0, 0, { src: '/elsewhere.png' }),
          mod('ed', 'editor', 0, 0, inFrame),
        ],
        '便签\n正文',
      ),
      'f1',
    )!;
    expect(plan.items.map((item) => [item.id, item.kind, item.title])).toEqual([
      ['a', 'image', '甲'],
      ['b', 'image', '图片'],
      ['c1', 'image', '图片'],
      ['c2', 'image', '图片'],
      ['n-top', 'text', '便签'],
    ]);
    expect(plan.items[3].src).toBe('');
    expect(plan.items[4].text).toBe('便签\n正文');
    expect(plan).toMatchObject({ frameId: 'f1', title: '第一屏', skipped: 1 });
  });

  it.each([
    ['two tool panels', [mod('e', 'editor', 0, 0, inFrame), mod('ai', 'ai', 0, 0, inFrame)], '', 0, 2],
    ['an empty frame', [], '', 0, 0],
    ['notes whose text is blank', [mod('n', 'notes', 0, 0, inFrame)], ' \n\u3000', 0, 0],
    ['assets panel and blank notes', [mod('s', 'assets', 0, 0, inFrame), mod('n', 'notes', 0, 0, inFrame)], '', 0, 1],
  ])('%s', (_, modules, notes, items, skipped) => {
    const plan = frameExportPlan(ws(modules, notes), 'f1')!;
    expect(plan.items).toHaveLength(items);
    expect(plan.skipped).toBe(skipped);
  });

  it('an unknown frame gives nothing; an untitled frame an empty title', () => {
    expect(frameExportPlan(ws([]), 'nope')).toBeUndefined();
    expect(frameExportPlan(ws([], '', [{ id: 'f1', title: '', x: 0, y: 0, w: 1, h: 1 }]), 'f1')!.title).toBe('');
  });

  it('the panorama takes every module, framed or not, under its own title', () => {
    const plan = panoramaExportPlan(
      ws([mod('x', 'image', 5, 5, { src: '/x.png' }), mod('y', 'image', 0, 0, { ...inFrame, src: '/y.png' }), mod('e', 'editor', 0, 0)]),
    );
    expect(plan).toMatchObject({ frameId: '', title: '画布全景', skipped: 1 });
    expect(plan.items.map((item) => item.id)).toEqual(['y', 'x']);
  });
});

describe('splitParagraphs', () => {
  it.each([
    ['a\r\n\r\nb\nc', ['a', 'b\nc']],
    ['a\n \nb', ['a\n \nb']],
    ['a\r\rb', ['a', 'b']],
    ['\n\n  a  \n\n\n\n', ['a']],
    [' \n\n\t', []],
  ])('%j', (text, expected) => {
    expect(splitParagraphs(text)).toEqual(expected);
  });
});

describe('exportPlanHtml', () => {
  const frame =
    "<section style=\"font-family:-apple-system,BlinkMacSystemFont,'PingFang SC','Microsoft YaHei',sans-serif;font-size:16px;line-height:1.75;color:#1a1a1a\">";

  it('heading, pictures through resolveSrc, paragraphs with breaks; every text escaped', () => {
    const plan = {
      frameId: 'f',
      title: '  <屏> & "一"  ',
      skipped: 0,
      items: [
        { id: 'a', kind: 'image' as const, title: 'A"<', src: '/a&b.png' },
        { id: 'e', kind: 'image' as const, title: '空', src: '' },
        { id: 'n', kind: 'text' as const, title: '便签', text: 'x < y\r\n\r\nb\nc' },
      ],
    };
    const html = exportPlanHtml(plan, { resolveSrc: (src) => `data:${src}"` });
    expect(html).toBe(
      frame +
        '<h2 style="margin:0 0 16px;font-size:18px;font-weight:600;line-height:1.4;color:#111">&lt;屏&gt; &amp; &quot;一&quot;</h2>' +
        '<section style="margin:0 0 16px"><img src="data:/a&amp;b.png&quot;" alt="A&quot;&lt;" style="display:block;margin:0 auto 16px" /></section>' +
        '<p style="margin:0 0 14px">x &lt; y</p>' +
        '<p style="margin:0 0 14px">b<br />c</p>' +
        '</section>',
    );
  });

  it('a frame of empty slots and a blank title gives the bare frame', () => {
    const plan = { frameId: 'f', title: ' ', skipped: 0, items: [{ id: 'e', kind: 'image' as const, title: '图片', src: '' }] };
    expect(exportPlanHtml(plan)).toBe(frame + '</section>');
  });

  it('lists each source once, in first appearance', () => {
    const image = (id: string, src: string) => ({ id, kind: 'image' as const, title: id, src });
    const plan = { frameId: '', title: '', skipped: 0, items: [image('1', '/b'), image('2', ''), image('3', '/a'), image('4', '/b')] };
    expect(exportPlanImages(plan)).toEqual(['/b', '/a']);
  });
});

describe('exportPngWidth', () => {
  it.each([
    [[], 24, 423],
    [[1000], 24, 1048],
    [[1152], 24, 1200],
    [[2000], 24, 1200],
    [[100, Number.NaN, 0, -900, Number.POSITIVE_INFINITY], 24, 423],
    [[500.5], 0, 501],
    [[400], 2.5, 406],
    [[400], -10, 400],
    [[400], Number.NaN, 400],
  ])('%j with padding %d → %d', (widths, padding, expected) => {
    expect(exportPngWidth(widths, padding)).toBe(expected);
  });

  it('defaults to no widths and no padding', () => {
    expect(exportPngWidth()).toBe(375);
  });
});

describe('exportFileName', () => {
  // 2024-03-05 23:30 in Los Angeles is already the 6th in UTC: the local day counts.
  const day = new Date(Date.UTC(2024, 2, 6, 7, 30));

  it.each([
    ['A/B  测试', 'html', 'A_B 测试-20240305.html'],
    ['', 'html', '画框-20240305.html'],
    ['\\/:*?"<>|', 'png', '_________-20240305.png'],
    ['a\tb\u0001c', 'png', 'a_b_c-20240305.png'],
    ['\u3000 x\u00a0\u00a0y ', 'png', 'x y-20240305.png'],
    ['\u3000 ', 'png', '画框-20240305.png'],
    ['一'.repeat(45), 'png', '一'.repeat(40) + '-20240305.png'],
    ['一'.repeat(39) + '😀', 'png', '一'.repeat(39) + '-20240305.png'],
  ])('%j', (title, extension, expected) => {
    expect(exportFileName(title, extension, day)).toBe(expected);
  });
});
