// @vitest-environment jsdom
// The three canvas image operations over a workspace held the way the root
// component holds it, with the pipeline reached through a stand-in of the
// host's commands.
import { act, cleanup, renderHook, waitFor } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { detectAnswer, installPipelineHost, type FakePipelineHost } from '../ai/testing/pipelineHost';
import { removePageBridge } from '../ai/testing/pageBridge';
import { parseBlocks } from '../blocks';
import type { CanvasCamera, CanvasModule, Workspace } from '../canvas/model';
import type { PreviewRequest } from './canvasRequests';
import { upscaleOutputPath } from '../publish/enhancedCopy';
import type { ShellMode } from './shellMode';

type Ops = typeof import('./canvasOperations');

function image(id: string, fields: Partial<CanvasModule> = {}): CanvasModule {
  return { id, kind: 'image', title: '图', x: 0, y: 0, w: 100, h: 100, z: 1, src: `/pics/${id}.png`, alt: '', ...fields };
}

function workspace(modules: CanvasModule[] = [], view: CanvasCamera = { x: 0, y: 0, scale: 1 }): Workspace {
  return { modules, edges: [], frames: [], view } as unknown as Workspace;
}

let host: FakePipelineHost;
beforeEach(() => {
  localStorage.clear();
  host = installPipelineHost({ ai_image_detect: () => detectAnswer() });
});
afterEach(() => {
  cleanup();
  removePageBridge();
});

interface MountOptions {
  isDesktop?: boolean;
  size?: { w: number; h: number };
  /** The open dialog's answer. */
  pick?: () => Promise<string | null>;
  doc?: string;
  selected?: string | null;
  saveToTemp?: (bytes: Uint8Array, name: string) => Promise<string | null>;
}

async function mount(start: Workspace, options: MountOptions = {}) {
  vi.resetModules();
  const ops: Ops = await import('./canvasOperations');
  const status = vi.fn();
  const modes: ShellMode[] = [];
  const previews: (PreviewRequest | null)[] = [];
  const hook = renderHook(() => {
    const [ws, setWs] = useState(start);
    const [doc, setDoc] = useState(options.doc ?? '');
    const operations = ops.useCanvasOperations({
      blocks: parseBlocks(doc),
      canvasSelectedId: options.selected ?? null,
      commitDoc: setDoc,
      pickImage: options.pick ?? (() => Promise.resolve(null)),
      workspace: ws,
      setWorkspace: setWs,
      setShellMode: (mode) => modes.push(mode),
      setStatus: status,
      setPreviewRequest: (request) => previews.push(request),
      isDesktop: options.isDesktop ?? true,
      windowSize: () => options.size ?? { w: 1400, h: 900 },
      now: () => 1234,
      saveToTemp: options.saveToTemp,
    });
    return { ws, setWs, doc, setDoc, operations };
  });
  return { hook, status, modes, previews, ws: () => hook.result.current.ws, doc: () => hook.result.current.doc, ops: () => hook.result.current.operations };
}

describe('placing an image', () => {
  it('in a browser each operation only says it needs the desktop', async () => {
    const m = await mount(workspace([image('image-1')]), { isDesktop: false });
    const before = m.ws();
    act(() => m.ops().placeImageOnCanvas('/a.png'));
    act(() => m.ops().placeOutputOnCanvas('/a.png'));
    await act(() => m.ops().replaceCanvasImage(image('image-1')));
    await act(() => m.ops().enhanceCanvasImage(image('image-1')));
    expect(m.status.mock.calls.map((c) => c[0])).toEqual([
      '画布图片模块仅桌面端可用（浏览器模式没有本地文件路径）',
      '画布图片模块仅桌面端可用（浏览器模式没有本地文件路径）',
      '画布图片模块仅桌面端可用（浏览器模式没有本地文件路径）',
      '画布 AI 仅桌面端可用（浏览器模式没有本地文件路径）',
    ]);
    expect(m.ws()).toBe(before);
    expect(m.modes).toEqual([]);
    expect(host.calls).toEqual([]);
  });

  it.each([
    // Centred there, the 375 × 667 box has its corner at half a pixel, rounded up.
    [{ x: 100, y: 50, scale: 0.5 }, { x: 1013, y: 387 }],
    [{ x: 0, y: 0, scale: 1 }, { x: 513, y: 77 }],
  ])('the middle of what the board shows under the view %j: corner %j', async (view, corner) => {
    const m = await mount(workspace([], view));
    act(() => m.ops().placeImageOnCanvas('C:\\out\\a.png'));
    const placed = m.ws().modules[0];
    expect(placed).toMatchObject({ kind: 'image', title: 'a.png', w: 375, h: 667, src: 'C:\\out\\a.png' });
    expect({ x: placed.x, y: placed.y }).toEqual(corner);
    expect(m.modes).toEqual(['publish']);
    expect(m.status).toHaveBeenLastCalledWith('已放到画布（推文模式视口中心）');
    expect(m.previews).toEqual([]);
  });

  it.each([
    ['/out/dir/', undefined, '图片'],
    ['/out/b.webp', '  ', 'b.webp'],
    ['/out/b.webp', '封面', '封面'],
  ])('title of %s with %j: %s', async (path, title, expected) => {
    const m = await mount(workspace());
    act(() => m.ops().placeImageOnCanvas(path, title));
    expect(m.ws().modules[0].title).toBe(expected);
  });

  it('the same output twice: the second 24 px below the first, on top, and brought into focus', async () => {
    const m = await mount(workspace([image('image-3', { z: 7 })]));
    act(() => m.ops().placeOutputOnCanvas('/out/a.png'));
    act(() => m.ops().placeOutputOnCanvas('/out/a.png'));
    const [, first, second] = m.ws().modules;
    expect([first.id, second.id]).toEqual(['image-4', 'image-5']);
    expect(second.y).toBe(first.y + first.h + 24);
    expect(second.x).toBe(first.x);
    expect(second.z).toBe(9);
    expect(m.previews).toEqual([
      { id: 'image-4', nonce: 1234 },
      { id: 'image-5', nonce: 1234 },
    ]);
    expect(m.status).toHaveBeenLastCalledWith('产物已放到画布');
  });

  it('a module added after the last drawing does not lose its id to the output', async () => {
    const m = await mount(workspace());
    act(() => {
      m.hook.result.current.setWs((w) => ({ ...w, modules: [...w.modules, image('image-1')] }));
      m.ops().placeOutputOnCanvas('/out/a.png');
    });
    expect(m.ws().modules.map((x) => x.id)).toEqual(['image-1', 'image-2']);
  });
});

describe('choosing a picture', () => {
  it('an image module takes the chosen file in the workspace as it is when the choice returns', async () => {
    let answer: (path: string | null) => void = () => {};
    const pick = () => new Promise<string | null>((resolve) => (answer = resolve));
    const module = image('image-1', { alt: '说明' });
    const m = await mount(workspace([module, image('image-2')]), { pick });
    let run: Promise<void> = Promise.resolve();
    act(() => {
      run = m.ops().replaceCanvasImage(module);
    });
    // Moved while the dialog is open: the move stays.
    act(() => m.hook.result.current.setWs((w) => ({ ...w, modules: w.modules.map((x) => (x.id === 'image-1' ? { ...x, x: 300 } : x)) })));
    await act(async () => {
      answer('C:\\pics\\新 图.png');
      await run;
    });
    expect(m.ws().modules[0]).toEqual({ ...module, x: 300, src: 'C:\\pics\\新 图.png' });
    expect(m.ws().modules[1]).toEqual(image('image-2'));
    expect(m.status).toHaveBeenLastCalledWith('已更换图片「新 图.png」');
  });

  it.each([
    ['a cancelled dialog', () => Promise.resolve(null), []],
    ['a failing dialog', () => Promise.reject(new Error('no portal')), ['打不开图片选择框：no portal']],
  ])('%s changes nothing', async (_, pick, texts) => {
    const module = image('image-1');
    const m = await mount(workspace([module]), { pick, doc: '![a](/x.png)\n', selected: 'image-1' });
    const before = m.ws();
    await act(() => m.ops().replaceCanvasImage(module));
    await act(() => m.ops().handlePickImageForBlock());
    expect(m.ws()).toBe(before);
    expect(m.doc()).toBe('![a](/x.png)\n');
    expect(m.status.mock.calls.map((c) => c[0])).toEqual([...texts, ...texts]);
  });

  it('a folder path gives the name 图片', async () => {
    const m = await mount(workspace([image('image-1')]), { pick: () => Promise.resolve('/pics/') });
    await act(() => m.ops().replaceCanvasImage(image('image-1')));
    expect(m.status).toHaveBeenLastCalledWith('已更换图片「图片」');
  });

  const doc = '# 标题\n\n![图注](/old.png)\n\n正文\n';

  it.each([
    // In a plain browser the dialog answers a data URL; it is stored as it is.
    ['a local file', true, '/pics/new.png', '/pics/new.png'],
    ['a data URL in a browser', false, 'data:image/png;base64,iVBORw0KGgo=', 'data:image/png;base64,iVBORw0KGgo='],
    // Written as every picture address is, so it renders and stays an image block.
    ['a file with a space and brackets', true, '/pics/a (1) [x].png', '</pics/a (1%29 [x].png>'],
  ])('the selected block takes %s, its caption and the rest of the text unchanged', async (_, isDesktop, path, written) => {
    const id = parseBlocks(doc).find((b) => b.type === 'image')!.id;
    const m = await mount(workspace(), { isDesktop, pick: () => Promise.resolve(path), doc, selected: id });
    await act(() => m.ops().handlePickImageForBlock());
    expect(m.doc()).toBe(`# 标题\n\n![图注](${written})\n\n正文\n`);
    expect(m.status).toHaveBeenLastCalledWith('已换图（图注没动，要改就选中这块点「替换」）');
  });

  it.each([
    ['no block selected', null, () => Promise.resolve('/a.png'), '先点一下要换图的那块'],
    ['the block went while the dialog was open', 'image-9', () => Promise.resolve('/a.png'), '先点一下要换图的那块'],
    // No image line can hold it.
    ['a line break in the path', 'image-1', () => Promise.resolve('/a\nb.png'), '这张图的路径里有换行，放不进图片区块：换个文件名再试'],
  ])('%s: the text stays', async (_, selected, pick, text) => {
    const m = await mount(workspace(), { pick, doc, selected });
    await act(() => m.ops().handlePickImageForBlock());
    expect(m.doc()).toBe(doc);
    expect(m.status.mock.calls.map((c) => c[0])).toEqual([text]);
  });
});

describe('enhancing an image', () => {
  const okRun = { ok: true, code: 0, stdout: '', stderr: '', timed_out: false };

  // The path is one argument of the run, never a line for a shell.
  it.each(['/pics/two words.png', '/pics/"q" \'s\'.png', '/pics/$(touch x).png', '-rf.png', '/pics/a;b|c`d`.png'])(
    'the source %s reaches the upscaler as one argument, unchanged',
    async (src) => {
      host.answers.ai_image_run = () => okRun;
      const module = image('image-1', { src });
      const m = await mount(workspace([module]));
      await act(() => m.ops().enhanceCanvasImage(module));
      const args = host.calls.find((c) => c.cmd === 'ai_image_run')?.args as { args: string[] };
      expect(args.args).toEqual(['upscale', src, upscaleOutputPath('/pipe', src, 1234)]);
      expect(host.calls.filter((c) => c.cmd === 'ai_image_run')).toHaveLength(1);
    },
  );

  it('a data: picture is written to a file first: no argument of the run carries its bytes', async () => {
    host.answers.ai_image_run = () => okRun;
    const saved: [number, string][] = [];
    const bytes = 'A'.repeat(200 * 1024);
    const source = image('image-1', { src: `data:image/png;base64,${bytes}`, title: '主图' });
    const m = await mount(workspace([source]), {
      saveToTemp: async (b, name) => {
        saved.push([b.length, name]);
        return `/tmp/${name}`;
      },
    });
    await act(() => m.ops().enhanceCanvasImage(source));
    expect(saved).toEqual([[(bytes.length / 4) * 3, 'velmora-upscale-source-1234.png']]);
    const target = upscaleOutputPath('/pipe', '主图', 1234);
    const sent = host.calls.find((c) => c.cmd === 'ai_image_run')?.args as { args: string[] };
    expect(sent.args).toEqual(['upscale', '/tmp/velmora-upscale-source-1234.png', target]);
    expect(m.ws().modules[1]).toMatchObject({ src: target, title: '主图·清晰版' });
  });

  it('a picture that cannot be had as a file is refused before anything runs', async () => {
    const source = image('image-1', { src: 'data:image/png;base64,@@@' });
    const m = await mount(workspace([source]), { saveToTemp: async () => '/tmp/x.png' });
    await act(() => m.ops().enhanceCanvasImage(source));
    expect(host.calls.filter((c) => c.cmd === 'ai_image_run')).toHaveLength(0);
    expect(m.status.mock.calls.at(-1)?.[0]).toMatch(/^这张图不是本机文件，也取不下来（/);
    expect(m.ws().modules).toHaveLength(1);
  });

  it.each([
    // The host reports the stored folder as it cleaned it, or, for the built-in
    // pipeline, the writer's folder it works in: the run and the copy go there.
    ['a stored folder, as the check names it', { pipelineRoot: '/mine/', python: 'python3.12' }, '/mine', 'python3.12'],
    ['the stored built-in folder: the folder its runs work in', { pipelineRoot: '/opt/builtin', python: '' }, '/data/work', null],
    ['without one the check\'s folder is used', { pipelineRoot: '', python: '' }, '/pipe', null],
  ])('%s', async (_, stored, root, python) => {
    localStorage.setItem('velmora-ai-config', JSON.stringify(stored));
    host.answers.ai_image_detect = (a) =>
      detectAnswer({ root: a.root === null ? '/pipe' : a.root === '/opt/builtin' ? '/data/work' : String(a.root).replace(/\/+$/, '') });
    host.answers.ai_image_run = () => okRun;
    const source = image('image-1', { x: 40, y: 60, title: '主图', alt: '说明' });
    const m = await mount(workspace([source]));
    await act(() => m.ops().enhanceCanvasImage(source));
    const target = upscaleOutputPath(root, '/pics/image-1.png', 1234);
    expect(target).toMatch(new RegExp(`^${root}/outputs/upscale-image-1-\\d{8}-\\d{6}\\.png$`));
    expect(host.calls.find((c) => c.cmd === 'ai_image_run')?.args).toEqual({ root, args: ['upscale', '/pics/image-1.png', target], python, timeoutSecs: null });
    const copy = m.ws().modules[1];
    expect(copy).toMatchObject({ src: target, x: 164, y: 60, title: '主图·清晰版', alt: '说明', z: 2 });
    expect(m.ws().modules[0]).toEqual(source);
    expect(m.status.mock.calls.map((c) => c[0])).toEqual(['正在放大清晰化…（超分十几秒起，大图更久）', '已生成清晰版，放在原图右边']);
    expect(m.modes).toEqual([]);
  });

  it.each([
    ['no file', image('image-1', { src: '' }), () => detectAnswer(), '这个图片模块没有本地路径，先换一张图'],
    ['a refused check', image('image-1'), () => Promise.reject('探测失败'), '出图环境体检失败：探测失败'],
    [
      'no Python',
      image('image-1'),
      () => detectAnswer({ python: '', ready: false, hint: '没找到 Python：装一个 Python 3' }),
      '出图环境未就绪：没找到 Python：装一个 Python 3（这张图仍可手动换图）',
    ],
    ['no folder, no hint', image('image-1'), () => detectAnswer({ root: '', hint: '' }), '出图环境未就绪：没找到流水线目录（这张图仍可手动换图）'],
  ])('%s: one status and no run', async (_, module, check, text) => {
    host.answers.ai_image_detect = check;
    const m = await mount(workspace([module]));
    await act(() => m.ops().enhanceCanvasImage(module));
    expect(m.status.mock.calls.map((c) => c[0])).toEqual([text]);
    expect(host.calls.some((c) => c.cmd === 'ai_image_run')).toBe(false);
    expect(m.ws().modules).toHaveLength(1);
  });

  it.each([
    ['three error lines with gaps', { code: 1, stderr: 'a\n\nb\n\n c ', stdout: 'x' }, '放大失败（退出码 1）：b / c'],
    ['no error output', { code: 1, stderr: '', stdout: 'x\n' }, '放大失败（退出码 1）：x'],
    ['no output at all', { code: 1, stderr: '', stdout: '' }, '放大失败（退出码 1）'],
    ['the time limit', { code: -1, stderr: '超过 900 秒没跑完，已中止。', stdout: '', timed_out: true }, '放大失败（退出码 -1，超时中止）：超过 900 秒没跑完，已中止。'],
    ['a refused run', null, '放大失败：没找到可用的 Python'],
  ])('%s', async (_, result, text) => {
    host.answers.ai_image_run = () => (result ? { ok: false, timed_out: false, ...result } : Promise.reject('没找到可用的 Python'));
    const module = image('image-1');
    const m = await mount(workspace([module]));
    await act(() => m.ops().enhanceCanvasImage(module));
    expect(m.status).toHaveBeenLastCalledWith(text);
    expect(m.ws().modules).toHaveLength(1);
  });

  // The deleted module's id is the largest, so the first copy takes it: the
  // third run must not take that copy for its source.
  it('two at once, one module moved and one deleted meanwhile', async () => {
    const answers: ((v: unknown) => void)[] = [];
    host.answers.ai_image_run = () => new Promise((resolve) => answers.push(resolve));
    const a = image('image-1');
    const b = image('image-2', { x: 500 });
    const c = image('image-3', { x: 900 });
    const m = await mount(workspace([a, b, c]));
    let runs: Promise<void>[] = [];
    act(() => {
      runs = [m.ops().enhanceCanvasImage(a), m.ops().enhanceCanvasImage(b), m.ops().enhanceCanvasImage(c)];
    });
    await waitFor(() => expect(answers).toHaveLength(3));
    act(() => m.hook.result.current.setWs((w) => ({ ...w, modules: w.modules.filter((x) => x.id !== 'image-3').map((x) => (x.id === 'image-1' ? { ...x, x: 300 } : x)) })));
    await act(async () => {
      for (const answer of answers) answer(okRun);
      await Promise.all(runs);
    });
    const ids = m.ws().modules.map((x) => x.id);
    expect(new Set(ids).size).toBe(ids.length);
    const copies = m.ws().modules.slice(2);
    expect(copies.map((x) => x.x)).toEqual([424, 624]);
    expect(m.status).toHaveBeenCalledWith(`已生成清晰版，但原图模块已不在画布上，没有放进来：${upscaleOutputPath('/pipe', '/pics/image-3.png', 1234)}`);
  });
});
