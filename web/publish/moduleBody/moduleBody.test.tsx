// @vitest-environment jsdom
// The module bodies by kind, the image body's three views and its height fit.
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { parseBlocks, serializeBlocks } from '../../blocks';
import { firstRunWorkspace, type CanvasModule, type Workspace } from '../../canvas/model';
import type { Asset } from '../../writing/assets/assets';
import { fittedImageHeight, imageHeightUpdate } from './fitImageHeight';
import { ImageModuleBody } from './ImageModuleBody';
import { ModuleBody, type ModuleBodyProps } from './ModuleBody';

afterEach(cleanup);

const module = (kind: CanvasModule['kind'], fields: Partial<CanvasModule> = {}): CanvasModule => ({ id: `${kind}-1`, kind, title: '模块', x: 0, y: 0, w: 300, h: 240, z: 1, ...fields });

const workspaceWith = (modules: CanvasModule[], notes = ''): Workspace => ({ ...firstRunWorkspace(), modules, notes });

function props(overrides: Partial<ModuleBodyProps>): ModuleBodyProps {
  return {
    module: module('editor'),
    blocks: [],
    canvasSelectedId: null,
    setCanvasSelectedId: vi.fn(),
    commitDoc: vi.fn(),
    openAssetPicker: vi.fn(),
    handlePickImageForBlock: vi.fn(),
    workspace: workspaceWith([]),
    setWorkspace: vi.fn(),
    setAiPanelOpen: vi.fn(),
    replaceCanvasImage: vi.fn(),
    assets: [],
    applyAsset: vi.fn(),
    ...overrides,
  };
}

describe('fitting an image module', () => {
  it.each([
    [300, 1200, 800, 200],
    [240, 1000, 1, 1],
    [300, 400, 401, 301],
    [301, 2, 1, 151],
    [300, 0, 0, null],
    [300, 800, 0, null],
    [300, -5, 10, null],
    [300, Number.NaN, 10, null],
  ])('%d wide with %d × %d gives %s', (w, w0, h0, h) => {
    expect(fittedImageHeight(w, w0, h0)).toBe(h);
  });

  it('changes only the module’s height, on the latest workspace, and nothing when it already fits', () => {
    const image = module('image', { w: 300, h: 100 });
    const other = module('notes', { id: 'notes-1', h: 50 });
    const update = imageHeightUpdate(image, 1200, 800)!;
    const latest = workspaceWith([other, { ...image, x: 40 }], '便签');
    const next = update(latest);
    expect(next.modules).toEqual([other, { ...image, x: 40, h: 200 }]);
    expect(next.notes).toBe('便签');
    expect(imageHeightUpdate({ ...image, h: 200 }, 1200, 800)).toBeNull();
  });
});

describe('the image body', () => {
  const loaded = (img: HTMLImageElement, w: number, h: number) => {
    Object.defineProperty(img, 'naturalWidth', { configurable: true, value: w });
    Object.defineProperty(img, 'naturalHeight', { configurable: true, value: h });
    fireEvent.load(img);
  };

  it('asks for a picture when it has none, by button and by double-click', () => {
    const onPickImage = vi.fn();
    const { container } = render(<ImageModuleBody module={module('image')} onPickImage={onPickImage} onNaturalSize={vi.fn()} />);
    expect(container.textContent).toContain('把图片文件拖到画布上，或双击这里选一张');
    fireEvent.click(screen.getByText('选择图片…'));
    fireEvent.doubleClick(container.querySelector('[data-image-view="empty"]')!);
    expect(onPickImage).toHaveBeenCalledTimes(2);
  });

  it('uses a web address as it stands, and the title when there is no caption', () => {
    const { container } = render(<ImageModuleBody module={module('image', { src: 'https://img.test/a/b.png', title: '主图' })} onPickImage={vi.fn()} onNaturalSize={vi.fn()} />);
    const img = container.querySelector('img')!;
    expect(img.getAttribute('src')).toBe('https://img.test/a/b.png');
    expect(img.alt).toBe('主图');
    expect(container.querySelector('.image-name-badge')!.textContent).toBe('b.png');
    expect(container.querySelector('.image-checker')).not.toBeNull();
  });

  it.each([
    ['data:image/png;base64,AAAA', 'data:image/png;base64,AAAA'],
    ['http://img.test/x.png', 'http://img.test/x.png'],
  ])('keeps %s as it stands', (src, shown) => {
    const { container } = render(<ImageModuleBody module={module('image', { src })} onPickImage={vi.fn()} onNaturalSize={vi.fn()} />);
    expect(container.querySelector('img')!.getAttribute('src')).toBe(shown);
  });

  it('reports the natural size, shows the failure with the path, and tries a new address at once', () => {
    const onNaturalSize = vi.fn();
    const onPickImage = vi.fn();
    function Host() {
      const [src, setSrc] = useState('/home/u/图/a.png');
      return (
        <>
          <button onClick={() => setSrc('/home/u/图/b.png')}>换</button>
          <button onClick={() => setSrc('/home/u/图/a.png')}>回</button>
          <ImageModuleBody module={module('image', { src, alt: '图注' })} onPickImage={onPickImage} onNaturalSize={onNaturalSize} />
        </>
      );
    }
    const { container } = render(<Host />);
    loaded(container.querySelector('img')!, 1200, 800);
    expect(onNaturalSize).toHaveBeenCalledWith(1200, 800);
    fireEvent.error(container.querySelector('img')!);
    expect(container.textContent).toContain('图片加载失败，可能已被移动或删除');
    expect(container.textContent).toContain('/home/u/图/a.png');
    fireEvent.click(screen.getByText('更换图片…'));
    expect(onPickImage).toHaveBeenCalledTimes(1);
    fireEvent.click(screen.getByText('换'));
    expect(container.querySelector('[data-image-view="picture"] img')).not.toBeNull();
    fireEvent.error(container.querySelector('img')!);
    // Back to the address that failed before: tried again, not shown as failed.
    fireEvent.click(screen.getByText('回'));
    expect(container.querySelector('[data-image-view="picture"] img')).not.toBeNull();
  });
});

describe('the module body by kind', () => {
  it('fits an image module through the function form of setWorkspace, and not when equal', () => {
    const setWorkspace = vi.fn();
    const image = module('image', { src: 'https://img.test/a.png', w: 300, h: 200 });
    const { container, rerender } = render(<ModuleBody {...props({ module: image, setWorkspace })} />);
    const img = container.querySelector('img')!;
    Object.defineProperty(img, 'naturalWidth', { configurable: true, value: 1200 });
    Object.defineProperty(img, 'naturalHeight', { configurable: true, value: 800 });
    fireEvent.load(img);
    expect(setWorkspace).not.toHaveBeenCalled();
    rerender(<ModuleBody {...props({ module: { ...image, h: 90 }, setWorkspace })} />);
    fireEvent.load(container.querySelector('img')!);
    expect(setWorkspace).toHaveBeenCalledTimes(1);
    const update = setWorkspace.mock.calls[0][0] as (w: Workspace) => Workspace;
    expect(update(workspaceWith([{ ...image, h: 90 }])).modules[0].h).toBe(200);
  });

  it('asks the shell to replace an image module’s picture', () => {
    const replaceCanvasImage = vi.fn();
    const image = module('image');
    render(<ModuleBody {...props({ module: image, replaceCanvasImage })} />);
    fireEvent.click(screen.getByText('选择图片…'));
    expect(replaceCanvasImage).toHaveBeenCalledWith(image);
  });

  it('changes only the notes of the workspace', () => {
    const setWorkspace = vi.fn();
    const workspace = workspaceWith([module('notes')], '旧');
    render(<ModuleBody {...props({ module: module('notes'), workspace, setWorkspace })} />);
    const field = screen.getByPlaceholderText('随手记：这稿发给谁、什么时候发') as HTMLTextAreaElement;
    expect(field.value).toBe('旧');
    fireEvent.change(field, { target: { value: '旧，周五发' } });
    const update = setWorkspace.mock.calls[0][0] as (w: Workspace) => Workspace;
    const latest = workspaceWith([module('notes'), module('image', { id: 'image-9' })], '旧');
    expect(update(latest)).toEqual({ ...latest, notes: '旧，周五发' });
  });

  it('points to the AI panel', () => {
    const setAiPanelOpen = vi.fn();
    render(<ModuleBody {...props({ module: module('ai'), setAiPanelOpen })} />);
    fireEvent.click(screen.getByText('打开 AI 出图'));
    expect(setAiPanelOpen).toHaveBeenCalledWith(true);
  });

  it('lists the assets, or says there are none', () => {
    const openAssetPicker = vi.fn();
    const applyAsset = vi.fn();
    const assets: Asset[] = [
      { id: 't1', name: '新品首发', kind: 'template', category: '电商', markdown: '# 新品' },
      { id: 's1', name: '提示块', kind: 'style', category: '未分类', markdown: '::: tip\n提示\n:::' },
    ];
    const { rerender } = render(<ModuleBody {...props({ module: module('assets'), openAssetPicker, applyAsset })} />);
    expect(screen.getByText('资产 0')).toBeTruthy();
    expect(screen.getByText('还没有资产。点「全部」打开资产库，把常用段落另存为资产。')).toBeTruthy();
    rerender(<ModuleBody {...props({ module: module('assets'), openAssetPicker, applyAsset, assets })} />);
    expect(screen.getByText('资产 2')).toBeTruthy();
    expect(screen.getByText('模板 · 电商')).toBeTruthy();
    expect(screen.getByText('样式 · 未分类')).toBeTruthy();
    fireEvent.click(screen.getByText('提示块'));
    expect(applyAsset).toHaveBeenCalledWith(assets[1], 'canvas');
    fireEvent.click(screen.getByText('全部'));
    expect(openAssetPicker).toHaveBeenCalledTimes(1);
  });

  it('commits an editor-module edit as the whole text, other blocks as they were', () => {
    const doc = '# 标题\n正文\n\n\n* 甲\n* 乙\n';
    const commitDoc = vi.fn();
    function Host() {
      const [text, setText] = useState(doc);
      return (
        <ModuleBody
          {...props({
            blocks: parseBlocks(text),
            canvasSelectedId: 'paragraph-2',
            commitDoc: (next) => {
              commitDoc(next);
              setText(next);
            },
          })}
        />
      );
    }
    const { container } = render(<Host />);
    const field = container.querySelector('[data-block-id="paragraph-2"] [data-rich-field]') as HTMLElement;
    act(() => field.focus());
    field.append('二');
    fireEvent.input(field);
    expect(commitDoc).toHaveBeenLastCalledWith('# 标题\n正文二\n\n\n* 甲\n* 乙\n');
    expect(serializeBlocks(parseBlocks(commitDoc.mock.calls[0][0]))).toBe(commitDoc.mock.calls[0][0]);
  });
});
