import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { CanvasModule, ModuleKind } from '../../canvas/model';
import { filterForPlatform, highlightThemeCss } from '../../convert';
import { setErrorLedgerListener, type ErrorLogEntry } from '../../services/diagnostics/errorLog';
import { canvasExporter, resolveSources, type CanvasExportServices } from './canvasExporter';
import { localDayDigits } from './exportFileName';
import { panoramaExportPlan, type PlanWorkspace } from './plan';
import { exportPlanHtml } from './planHtml';

function mod(id: string, kind: ModuleKind, y: number, extra: Partial<CanvasModule> = {}): CanvasModule {
  return { id, kind, title: '', x: 0, y, w: 300, h: 200, z: 1, frameId: 'f1', ...extra };
}

const frames = [
  { id: 'f1', title: '第一屏', x: 0, y: 0, w: 415, h: 737 },
  { id: 'f2', title: '', x: 500, y: 0, w: 415, h: 737 },
];

const files: Record<string, string> = {
  '/pics/a.png': 'data:image/png;base64,QUFB',
  '/pics/b.png': 'data:image/png;base64,QkJC',
};
const widths: Record<string, number> = {
  'data:image/png;base64,QUFB': 640,
  'data:image/png;base64,QkJC': 1000,
  'https://web.test/r.png': 300,
};

function harness(workspace: PlanWorkspace, overrides: Partial<CanvasExportServices> = {}) {
  const statuses: (string | null)[] = [];
  const reads: string[] = [];
  const measured: string[] = [];
  const read = vi.fn(async (path: string) => {
    reads.push(path);
    return files[path] ?? null;
  });
  const host = {
    saveHtmlAs: vi.fn(async (name: string, _html: string): Promise<string | null> => '/saved/' + name),
    savePngAs: vi.fn(async (name: string, _bytes: Uint8Array): Promise<string | null> => '/saved/' + name),
    resolveAsset: (path: string) => 'asset://localhost/' + encodeURIComponent(path),
  };
  const rasterize = vi.fn(async (_html: string, _options: object) => 'data:image/png;base64,UE5H');
  const services: CanvasExportServices = {
    host,
    rasterize,
    imageNaturalWidth: async (url) => {
      measured.push(url);
      return widths[url] ?? 0;
    },
    toBytes: (image) => new TextEncoder().encode(String(image)),
    ...overrides,
  };
  const exporter = canvasExporter(
    { workspace, highlightThemeId: 'github-light', platformId: 'weixin', setStatus: (t) => void statuses.push(t), readLocalImageAsDataUrl: read },
    services,
  );
  return { exporter, statuses, reads, measured, host, rasterize };
}

const today = localDayDigits(new Date());

// Two pictures (one twice), a remote one, an unreadable one, notes, two tool panels.
const full: PlanWorkspace = {
  frames,
  notes: '第一段\n\n第二段',
  modules: [
    mod('i1', 'image', 10, { src: '/pics/a.png', title: '甲' }),
    mod('i2', 'image', 20, { src: '/pics/b.png' }),
    mod('i3', 'image', 30, { src: '/pics/a.png' }),
    mod('i4', 'image', 40, { src: 'https://web.test/r.png' }),
    mod('i5', 'image', 50, { src: '/pics/gone.png' }),
    mod('n', 'notes', 0),
    mod('ed', 'editor', 0),
    mod('ai', 'ai', 0),
  ],
};

let ledger: ErrorLogEntry[] = [];
beforeEach(() => {
  ledger = [];
  setErrorLedgerListener((entry) => void ledger.push(entry));
});

describe('messages without a run', () => {
  it.each([
    ['a frame of two tool panels', { frames, notes: '', modules: [mod('e', 'editor', 0), mod('a', 'ai', 0)] }, 'f1', '只有 2 个工具面板，没有可导出的内容（图片 / 便签）'],
    ['an empty frame', { frames, notes: '', modules: [] }, 'f1', '这里是空的，先放图片或便签'],
    ['blank notes only', { frames, notes: '  ', modules: [mod('n', 'notes', 0)] }, 'f1', '这里是空的，先放图片或便签'],
    ['a frame that is gone', { frames, notes: '', modules: [] }, 'f9', '这个画框已经不在了（可能被删或被快照换掉），重新看一眼画布'],
  ])('%s', async (_, workspace, frameId, message) => {
    const h = harness(workspace);
    await h.exporter.exportFrame(frameId, 'html');
    expect(h.statuses).toEqual([message]);
    expect(h.host.saveHtmlAs).not.toHaveBeenCalled();
  });

  it('an empty panorama never shows the tool-panel message', async () => {
    const h = harness({ frames, notes: '', modules: [mod('e', 'editor', 0, { frameId: undefined })] });
    await h.exporter.exportPanorama('png');
    expect(h.statuses).toEqual(['画布上还没有图片或便签，没什么可导出的']);
  });
});

describe('HTML', () => {
  it('reads each local source once, keeps remote ones, and names skipped panels and unreadable pictures', async () => {
    const h = harness(full);
    await h.exporter.exportFrame('f1', 'html');
    expect(h.reads).toEqual(['/pics/a.png', '/pics/b.png', '/pics/gone.png']);
    const [name, page] = h.host.saveHtmlAs.mock.calls[0];
    expect(name).toBe(`第一屏-${today}.html`);
    expect(page).toContain('<title>第一屏</title>');
    // The writer's theme (this harness chooses GitHub 浅), as every export carries it.
    expect(page).toContain(`<style>${highlightThemeCss('github-light')}</style>`);
    expect(page.match(/src="data:image\/png;base64,QUFB"/g)).toHaveLength(2);
    expect(page).toContain('src="https://web.test/r.png"');
    expect(page).toContain('src="asset://localhost/%2Fpics%2Fgone.png"');
    expect(page.indexOf('第一段')).toBeGreaterThan(page.indexOf('gone.png'));
    expect(h.statuses).toEqual(['正在读取图片…', '已导出「第一屏」（跳过 2 个工具面板，1 张图读不到，只留了本机地址）']);
  });

  it('an untitled frame falls back to 画框 and has no heading; a cancelled dialog says so', async () => {
    const workspace = { frames, notes: '记', modules: [mod('n', 'notes', 0, { frameId: 'f2' })] };
    const h = harness(workspace);
    h.host.saveHtmlAs.mockResolvedValueOnce(null);
    await h.exporter.exportFrame('f2', 'html');
    const [name, page] = h.host.saveHtmlAs.mock.calls[0];
    expect(name).toBe(`画框-${today}.html`);
    expect(page).not.toContain('<h2');
    expect(h.statuses).toEqual(['已取消导出']);
  });

  it('a failed save is told on the status line and kept in the ledger', async () => {
    const h = harness(full);
    h.host.saveHtmlAs.mockRejectedValueOnce(new Error('Permission denied (os error 13)'));
    await h.exporter.exportPanorama('html');
    expect(h.statuses.at(-1)).toBe('导出失败：没有权限（系统错误 13）');
    expect(ledger.map((entry) => entry.message)).toEqual(['Permission denied (os error 13)']);
  });
});

describe('PNG', () => {
  it('measures each source once, sizes to the widest and saves the picture', async () => {
    const h = harness(full);
    await h.exporter.exportPanorama('png');
    expect(h.measured).toEqual(['data:image/png;base64,QUFB', 'data:image/png;base64,QkJC', 'https://web.test/r.png', 'asset://localhost/%2Fpics%2Fgone.png']);
    const [body, options] = h.rasterize.mock.calls[0];
    expect(options).toEqual({ width: 1048, padding: 24 });
    expect(body).not.toContain('<style');
    expect(body).toContain('<h2');
    // The pictures skip the platform's filter, which gives the same text as when it read them.
    const address = (src: string) => files[src] ?? (src.startsWith('/') ? 'asset://localhost/' + encodeURIComponent(src) : src);
    expect(body).toBe(filterForPlatform(exportPlanHtml(panoramaExportPlan(full), { resolveSrc: address }), 'weixin'));
    const [name, bytes] = h.host.savePngAs.mock.calls[0];
    expect(name).toBe(`画布全景-${today}.png`);
    expect(new TextDecoder().decode(bytes)).toBe('data:image/png;base64,UE5H');
    expect(h.statuses).toEqual([
      '正在读取图片…',
      '正在生成「画布全景」长图…',
      '已导出「画布全景」长图（跳过 2 个工具面板，1 张图读不到，只留了本机地址）',
    ]);
  });

  it('any kind but html is a long image; nothing measurable gives 423; a rasteriser failure is told', async () => {
    const h = harness(
      { frames, notes: '只有字', modules: [mod('n', 'notes', 0)] },
      { rasterize: vi.fn(async () => Promise.reject(new Error('光栅化失败：SVG 无法解码'))) },
    );
    await h.exporter.exportFrame('f1', 'pdf');
    expect(h.statuses).toEqual(['正在生成「第一屏」长图…', '导出长图失败：光栅化失败：SVG 无法解码']);

    const sized = harness({ frames, notes: '', modules: [mod('g', 'image', 0, { src: '/pics/gone.png' })] });
    await sized.exporter.exportFrame('f1', 'png');
    expect(sized.rasterize.mock.calls[0][1]).toEqual({ width: 423, padding: 24 });
  });

  it('a read that throws counts as unreadable', async () => {
    const out = await resolveSources(['/x.png', 'DATA:image/gif;base64,R0', 'HTTP://w.test/a'], async () => Promise.reject(new Error('x')), (p) => 'asset:' + p);
    expect([...out.urls.values()]).toEqual(['asset:/x.png', 'DATA:image/gif;base64,R0', 'HTTP://w.test/a']);
    expect(out.unreadable).toBe(1);
  });

  it('a failing measurement is no failure of the export', async () => {
    const h = harness(full, { imageNaturalWidth: async () => Promise.reject(new Error('x')) });
    await h.exporter.exportFrame('f1', 'png');
    expect(h.rasterize.mock.calls[0][1]).toEqual({ width: 423, padding: 24 });
    expect(h.statuses.at(-1)).toMatch(/^已导出「第一屏」长图/);
  });
});
