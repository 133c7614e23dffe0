// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { createRequestLedger } from '../board/requestLedger';
import { WorkspaceCanvas } from '../board/WorkspaceCanvas';
import type { CanvasCommandRequest, CanvasSelection, WorkspaceCanvasProps } from '../board/types';
import { createVersion, maxVersions, type CanvasModule, type CanvasVersion, type Workspace } from '../model/index';
import { Minimap } from './Minimap';
import { cameraCentredOn, minimapPointToWorld, minimapReference, visibleWorldArea, worldToMinimap } from './minimapGeometry';
import { panelToggleAttribute } from './panelToggles';

const mod = (id: string, x: number, y: number, extra: Partial<CanvasModule> = {}): CanvasModule => ({
  id,
  kind: 'notes',
  title: id,
  x,
  y,
  w: 200,
  h: 150,
  z: 1,
  ...extra,
});

const workspaceOf = (parts: Partial<Workspace>): Workspace => ({
  modules: [],
  frames: [],
  edges: [],
  view: { x: 0, y: 0, scale: 1 },
  notes: '',
  ...parts,
});

let current: Workspace;
let versions: CanvasVersion[];
let selection: CanvasSelection | null;
let nonce = 0;
let sendCommand: (kind: CanvasCommandRequest['kind']) => void;
const notices: string[] = [];

/** The App's part: the workspace, the versions and the command prop. */
function Harness({ initial, initialVersions = [], ...rest }: { initial: Workspace; initialVersions?: CanvasVersion[] } & Partial<WorkspaceCanvasProps>) {
  const [workspace, setWorkspace] = useState(initial);
  const [list, setList] = useState(initialVersions);
  const [command, setCommand] = useState<CanvasCommandRequest | null>(null);
  const [ledger] = useState(createRequestLedger);
  current = workspace;
  versions = list;
  sendCommand = (kind) => act(() => setCommand({ kind, nonce: ++nonce }));
  return (
    <WorkspaceCanvas
      workspace={workspace}
      onChange={(next) => {
        current = next;
        setWorkspace(next);
      }}
      renderModule={(module) => <span>{module.title}</span>}
      versions={list}
      onVersionsChange={(next) => setList(next.slice())}
      onNotice={(text) => notices.push(text)}
      onSelectionChange={(next) => {
        selection = next;
      }}
      command={command}
      requestLedger={ledger}
      {...rest}
    />
  );
}

const panel = () => document.querySelector('[data-version-panel]');
const index = () => document.querySelector('[data-content-index]');
const root = () => document.querySelector('[data-canvas-root]') as HTMLElement;
const escape = () => fireEvent.keyDown(window, { key: 'Escape' });

afterEach(() => {
  cleanup();
  notices.length = 0;
  selection = null;
});

function versionsAt(count: number, workspace: Workspace): CanvasVersion[] {
  let list: CanvasVersion[] = [];
  for (let i = 0; i < count; i++) list = [createVersion(workspace, list, { title: `v${i}`, at: 1_700_000_000_000 + i }), ...list];
  return list;
}

describe('versions panel', () => {
  it('at the limit "＋ 存" is disabled, and Enter is still refused with the notice and empties the box', () => {
    const ws = workspaceOf({ modules: [mod('a', 0, 0)] });
    render(<Harness initial={ws} initialVersions={versionsAt(maxVersions - 1, ws)} />);
    sendCommand('toggle-versions');
    const save = screen.getByText('＋ 存') as HTMLButtonElement;
    expect(save.disabled).toBe(false);
    fireEvent.click(save);
    expect(versions).toHaveLength(maxVersions);
    expect(save.disabled).toBe(true);
    expect(document.querySelector('[data-version-count]')!.textContent).toBe('40/40');

    const name = document.querySelector('[data-version-name]') as HTMLInputElement;
    fireEvent.change(name, { target: { value: '再来一版' } });
    fireEvent.keyDown(name, { key: 'Enter' });
    expect(versions).toHaveLength(maxVersions);
    expect(notices.at(-1)).toBe('版本已存满 40 版，先删一版再存');
    expect(name.value).toBe('');

    // Deleting one lets a save through again.
    fireEvent.click(document.querySelectorAll('[data-version-delete]')[0]);
    expect(save.disabled).toBe(false);
  });

  it('"回去" of a camera-only version is struck through in the layout modes and restores the camera in "只回镜头"', () => {
    const cameraOnly: CanvasVersion = { id: 'ver-1', title: '机位', at: 1_700_000_000_000, layout: null, camera: { x: 10, y: 20, scale: 2 }, origin: 'view' };
    render(<Harness initial={workspaceOf({ modules: [mod('a', 0, 0)] })} initialVersions={[cameraOnly]} />);
    sendCommand('toggle-versions');
    const back = () => document.querySelector('[data-version-id="ver-1"] [data-version-restore]') as HTMLButtonElement;
    for (const mode of ['all', 'layout']) {
      fireEvent.click(document.querySelector(`[data-version-mode="${mode}"]`)!);
      expect(back().disabled).toBe(true);
      expect(back().title).toBe('这一版只有镜头，回不了布局（换「只回镜头」再按）');
    }
    fireEvent.click(document.querySelector('[data-version-mode="camera"]')!);
    expect(document.querySelector('[data-version-mode="camera"]')!.getAttribute('aria-pressed')).toBe('true');
    expect(back().disabled).toBe(false);
    fireEvent.click(back());
    expect(current.view).toEqual({ x: 10, y: 20, scale: 2 });
    expect(current.modules.map((m) => m.id)).toEqual(['a']);
    expect(notices.at(-1)).toBe('已回到「机位」（只回镜头）');
    expect(panel()).not.toBeNull();
  });

  it('save, move, restore "布局 + 镜头" brings the module back; the time title shows the summary only', () => {
    render(<Harness initial={workspaceOf({ modules: [mod('a', 40, 60)], view: { x: 5, y: 6, scale: 1.15 } })} />);
    sendCommand('toggle-versions');
    fireEvent.click(screen.getByText('＋ 存'));
    expect(versions).toHaveLength(1);
    const row = document.querySelector(`[data-version-id="${versions[0].id}"]`)!;
    expect(row.textContent).toContain('1 块 · 115%');
    expect(row.textContent).not.toContain(' · 1 块');
    // The press on the module is outside the panel: it closes, the drag goes on.
    fireEvent.mouseDown(document.querySelector('[data-module-id="a"]')!, { button: 0, clientX: 50, clientY: 70 });
    fireEvent.mouseMove(window, { buttons: 1, clientX: 250, clientY: 170 });
    fireEvent.mouseUp(window);
    expect(panel()).toBeNull();
    expect(current.modules[0].x).toBeGreaterThan(100);
    sendCommand('toggle-versions');
    fireEvent.click(document.querySelector(`[data-version-id="${versions[0].id}"] [data-version-restore]`)!);
    expect(current.modules[0]).toMatchObject({ x: 40, y: 60 });
    expect(current.view).toEqual({ x: 5, y: 6, scale: 1.15 });
  });

  it('Escape ends a rename first and closes the panel second; reopening starts afresh', () => {
    const ws = workspaceOf({ modules: [mod('a', 0, 0)] });
    render(<Harness initial={ws} initialVersions={versionsAt(1, ws)} />);
    sendCommand('toggle-versions');
    fireEvent.click(document.querySelector('[data-version-mode="layout"]')!);
    fireEvent.doubleClick(screen.getByText('v0'));
    const box = document.querySelector('[data-version-rename]') as HTMLInputElement;
    fireEvent.change(box, { target: { value: '改了' } });
    escape();
    expect(document.querySelector('[data-version-rename]')).toBeNull();
    expect(versions[0].title).toBe('v0');
    expect(panel()).not.toBeNull();
    escape();
    expect(panel()).toBeNull();
    sendCommand('toggle-versions');
    expect(document.querySelector('[data-version-mode="all"]')!.getAttribute('aria-pressed')).toBe('true');
  });

  it('an outside press closes it and still does its work; a press inside or on its toggle does not close it', () => {
    render(<Harness initial={workspaceOf({ modules: [mod('a', 0, 0)] })} />);
    sendCommand('toggle-versions');
    fireEvent.mouseDown(document.querySelector('[data-module-id="a"]')!, { button: 0, clientX: 10, clientY: 10 });
    fireEvent.mouseUp(window);
    expect(selection).toEqual({ type: 'module', id: 'a' });
    expect(panel()).toBeNull();

    sendCommand('toggle-versions');
    fireEvent.mouseDown(document.querySelector('[data-version-panel] .text-\\[10px\\]') ?? panel()!, { button: 0 });
    expect(panel()).not.toBeNull();
    expect(selection).toEqual({ type: 'module', id: 'a' });
    // The corner bar's own 版本 button: its press is not outside the panel.
    fireEvent.mouseDown(document.querySelector(`[${panelToggleAttribute}="versions"]`)!, { button: 0 });
    expect(panel()).not.toBeNull();
    fireEvent.contextMenu(panel()!);
  });

  it('a rename in progress is kept when an outside press closes the panel', () => {
    const ws = workspaceOf({ modules: [mod('a', 0, 0)] });
    render(<Harness initial={ws} initialVersions={versionsAt(1, ws)} />);
    sendCommand('toggle-versions');
    fireEvent.doubleClick(screen.getByText('v0'));
    fireEvent.change(document.querySelector('[data-version-rename]')!, { target: { value: '客户定稿' } });
    act(() => {
      fireEvent.mouseDown(root(), { button: 0, clientX: 500, clientY: 500 });
    });
    fireEvent.mouseUp(window);
    expect(panel()).toBeNull();
    expect(versions[0].title).toBe('客户定稿');
  });

  it('"看版式" and "存成版式" call the board\'s props and close the panel', () => {
    const onOpenTemplates = vi.fn();
    const onSaveTemplate = vi.fn();
    render(<Harness initial={workspaceOf({})} onOpenTemplates={onOpenTemplates} onSaveTemplate={onSaveTemplate} />);
    sendCommand('toggle-versions');
    fireEvent.click(screen.getByText('看版式'));
    expect(onOpenTemplates).toHaveBeenCalledTimes(1);
    expect(panel()).toBeNull();
    sendCommand('toggle-versions');
    fireEvent.click(screen.getByText('存成版式'));
    expect(onSaveTemplate).toHaveBeenCalledTimes(1);
    expect(panel()).toBeNull();
  });
});

describe('content index', () => {
  const frames = [
    { id: 'f1', title: '第一屏', x: 0, y: 0, w: 415, h: 737, collapsed: true },
    { id: 'f2', title: '空屏', x: 600, y: 0, w: 415, h: 737 },
  ];
  const modules = [mod('a', 20, 50, { frameId: 'f1', title: '封面' }), mod('b', 1200, 0, { title: '散件', kind: 'image' })];

  it('lists every frame and module with the counts, hidden ones included', () => {
    render(<Harness initial={workspaceOf({ frames, modules })} />);
    sendCommand('toggle-index');
    expect(document.querySelector('[data-index-counts]')!.textContent).toBe('2 模块 · 2 画框');
    expect(document.querySelector('[data-index-frame="f1"]')!.textContent).toContain('▸');
    expect(document.querySelector('[data-index-frame="f1"]')!.textContent).toContain('1');
    expect(document.querySelector('[data-index-frame="f2"]')!.textContent).toContain('0');
    expect(document.querySelector('[data-index-module="a"]')).not.toBeNull();
    fireEvent.click(within(index() as HTMLElement).getByTitle('展开画框'));
    expect(current.frames[0].collapsed).toBe(false);
  });

  it('the versions command closes the index and the index command the versions panel', () => {
    render(<Harness initial={workspaceOf({ frames, modules })} />);
    sendCommand('toggle-index');
    sendCommand('toggle-versions');
    expect(index()).toBeNull();
    expect(panel()).not.toBeNull();
    sendCommand('toggle-index');
    expect(panel()).toBeNull();
    expect(index()).not.toBeNull();
  });

  it('the first Escape cancels a rename, the second closes the index', () => {
    render(<Harness initial={workspaceOf({ frames, modules })} />);
    sendCommand('toggle-index');
    fireEvent.doubleClick(within(index() as HTMLElement).getByText('封面'));
    const box = document.querySelector('[data-index-rename]') as HTMLInputElement;
    expect(document.activeElement).toBe(box);
    fireEvent.change(box, { target: { value: '不要' } });
    escape();
    expect(document.querySelector('[data-index-rename]')).toBeNull();
    expect(current.modules[0].title).toBe('封面');
    expect(index()).not.toBeNull();
    escape();
    expect(index()).toBeNull();
  });

  it('Enter commits through the model: trimmed, and an over-long stored title cut to 24 when committed unchanged', () => {
    const long = '标'.repeat(30);
    render(<Harness initial={workspaceOf({ frames, modules: [...modules, mod('c', 0, 900, { title: long })] })} />);
    sendCommand('toggle-index');
    fireEvent.doubleClick(within(index() as HTMLElement).getByText('第一屏'));
    const box = () => document.querySelector('[data-index-rename]') as HTMLInputElement;
    fireEvent.change(box(), { target: { value: '  新名  ' } });
    fireEvent.keyDown(box(), { key: 'Enter' });
    expect(current.frames[0].title).toBe('新名');
    fireEvent.doubleClick(within(index() as HTMLElement).getByText(long));
    expect(box().value).toBe(long);
    fireEvent.change(box(), { target: { value: `${long}多` } });
    expect(box().value).toBe(long);
    fireEvent.blur(box());
    expect(current.modules[2].title).toBe('标'.repeat(24));
  });

  it('an outside press while renaming keeps the typed name', () => {
    render(<Harness initial={workspaceOf({ frames, modules })} />);
    sendCommand('toggle-index');
    fireEvent.doubleClick(within(index() as HTMLElement).getByText('散件'));
    fireEvent.change(document.querySelector('[data-index-rename]')!, { target: { value: '主图' } });
    act(() => {
      fireEvent.mouseDown(root(), { button: 0, clientX: 700, clientY: 700 });
    });
    fireEvent.mouseUp(window);
    expect(index()).toBeNull();
    expect(current.modules[1].title).toBe('主图');
  });

  it('a command that closes the index while renaming keeps the typed name too', () => {
    render(<Harness initial={workspaceOf({ frames, modules })} />);
    sendCommand('toggle-index');
    fireEvent.doubleClick(within(index() as HTMLElement).getByText('散件'));
    fireEvent.change(document.querySelector('[data-index-rename]')!, { target: { value: '主图' } });
    sendCommand('toggle-versions');
    expect(current.modules[1].title).toBe('主图');
  });

  it('presses inside stay there: no pan, no cleared selection', () => {
    render(<Harness initial={workspaceOf({ frames, modules })} />);
    fireEvent.mouseDown(document.querySelector('[data-module-id="b"]')!, { button: 0, clientX: 1210, clientY: 10 });
    fireEvent.mouseUp(window);
    sendCommand('toggle-index');
    const view = current.view;
    fireEvent.mouseDown(index()!, { button: 0, clientX: 30, clientY: 60 });
    fireEvent.mouseMove(window, { buttons: 1, clientX: 130, clientY: 160 });
    fireEvent.mouseUp(window);
    expect(current.view).toBe(view);
    expect(selection).toEqual({ type: 'module', id: 'b' });
    const menu = fireEvent.contextMenu(index()!);
    expect(menu).toBe(false);
  });
});

describe('minimap geometry', () => {
  const boxes = [
    { x: 0, y: 0, w: 1200, h: 800 },
    { x: -1600, y: -300, w: 3400, h: 900 },
    { x: 10, y: 10, w: 0.5, h: 0.5 },
  ];
  it.each(boxes.flatMap((box) => [0.02, 0.5, 3].map((s) => ({ box, s }))))('world → picture → world is the identity for $box at s = $s', ({ box, s }) => {
    for (const point of [
      { x: box.x, y: box.y },
      { x: box.x + box.w, y: box.y + box.h / 3 },
      { x: -123.25, y: 456.5 },
    ]) {
      const drawn = worldToMinimap(box, s, point);
      const back = minimapPointToWorld(box, s, 300, 40, drawn.x + 300, drawn.y + 40);
      expect(back.x).toBeCloseTo(point.x, 9);
      expect(back.y).toBeCloseTo(point.y, 9);
    }
  });

  it.each([Number.NaN, Infinity, 0, -2])('a scale of %s counts as 1 both ways', (s) => {
    const box = { x: 100, y: 50, w: 200, h: 100 };
    expect(minimapPointToWorld(box, s, 0, 0, 92 + 7, 66 - 3)).toEqual({ x: 207, y: 97 });
    expect(worldToMinimap(box, s, { x: 207, y: 97 })).toEqual({ x: 99, y: 63 });
  });

  it('the box holds content and view; an empty canvas fills the area with the view', () => {
    const visible = visibleWorldArea({ x: -100, y: -50, scale: 2 }, { w: 1200, h: 800 });
    expect(visible).toEqual({ x: 50, y: 25, w: 600, h: 400 });
    expect(minimapReference(null, visible)).toEqual({ box: visible, s: Math.min(152 / 600, 100 / 400) });
    const { box } = minimapReference({ x: -500, y: 100, w: 200, h: 1000 }, visible);
    expect(box).toEqual({ x: -500, y: 25, w: 1150, h: 1075 });
    expect(minimapReference(null, { x: 0, y: 0, w: 0, h: 0 }).s).toBe(100);
  });
});

describe('minimap', () => {
  const view = { x: -200, y: -100, scale: 0.5 };
  const frame = { x: 0, y: 0, w: 1200, h: 800 };
  const modules = [mod('a', 0, 0), mod('b', 2400, 1200, { kind: 'image' })];
  const bounds = { x: 0, y: 0, w: 2600, h: 1350 };

  function place() {
    const svg = document.querySelector('[data-minimap] svg')!;
    svg.getBoundingClientRect = () => ({ left: 500, top: 300, right: 668, bottom: 416, width: 168, height: 116, x: 500, y: 300, toJSON: () => ({}) });
  }
  const attr = (el: Element, name: string) => Number(el.getAttribute(name));

  it('a click on the centre of the view rectangle leaves the camera where it is', () => {
    const onJump = vi.fn();
    render(<Minimap modules={modules} view={view} frame={frame} bounds={bounds} onJump={onJump} />);
    place();
    const rect = document.querySelector('[data-minimap-view]')!;
    const cx = 500 + attr(rect, 'x') + attr(rect, 'width') / 2;
    const cy = 300 + attr(rect, 'y') + attr(rect, 'height') / 2;
    fireEvent.mouseDown(document.querySelector('[data-minimap]')!, { button: 0, clientX: cx, clientY: cy });
    fireEvent.mouseUp(window);
    const camera = cameraCentredOn(view, frame, onJump.mock.calls[0][0]);
    expect(camera.x).toBeCloseTo(view.x, 9);
    expect(camera.y).toBeCloseTo(view.y, 9);
    expect(camera.scale).toBe(view.scale);
  });

  it('during a drag only the view rectangle moves; the release lets the picture rescale', () => {
    function Live() {
      const [camera, setCamera] = useState(view);
      return <Minimap modules={modules} view={camera} frame={frame} bounds={bounds} onJump={(p) => setCamera(cameraCentredOn(camera, frame, p))} />;
    }
    render(<Live />);
    place();
    const content = () => [...document.querySelectorAll('[data-minimap-module]')].map((el) => [el.getAttribute('x'), el.getAttribute('y'), el.getAttribute('width')].join());
    const before = content();
    const viewRect = document.querySelector('[data-minimap-view]')!;
    fireEvent.mouseDown(document.querySelector('[data-minimap]')!, { button: 0, clientX: 600, clientY: 360 });
    const at = viewRect.getAttribute('x');
    // Far outside the content: unfrozen, the box would grow and everything would shrink.
    fireEvent.mouseMove(window, { buttons: 1, clientX: 1400, clientY: 900 });
    expect(content()).toEqual(before);
    expect(viewRect.getAttribute('x')).not.toBe(at);
    fireEvent.mouseUp(window);
    expect(content()).not.toEqual(before);
  });

  it('keeps every press from the board; only the primary button jumps', () => {
    const onJump = vi.fn();
    const onBoard = vi.fn();
    render(
      <div onMouseDown={onBoard}>
        <Minimap modules={modules} view={view} frame={frame} bounds={bounds} onJump={onJump} />
      </div>,
    );
    place();
    fireEvent.mouseDown(document.querySelector('[data-minimap]')!, { button: 2, clientX: 560, clientY: 350 });
    expect(onJump).not.toHaveBeenCalled();
    fireEvent.mouseDown(document.querySelector('[data-minimap]')!, { button: 0, clientX: 560, clientY: 350 });
    expect(onJump).toHaveBeenCalledTimes(1);
    expect(onBoard).not.toHaveBeenCalled();
  });

  it('draws tiny items at their least sizes and a collapsed frame 30 high', () => {
    render(
      <Minimap
        modules={[mod('t', 0, 0, { w: 1, h: 1 })]}
        frames={[{ id: 'f', title: 'f', x: 0, y: 0, w: 415, h: 737, collapsed: true }]}
        view={{ x: 0, y: 0, scale: 1 }}
        frame={{ x: 0, y: 0, w: 40000, h: 100 }}
        bounds={{ x: 0, y: 0, w: 415, h: 737 }}
        onJump={() => {}}
      />,
    );
    const s = 152 / 40000;
    const f = document.querySelector('[data-minimap-frame="f"]')!;
    expect(attr(f, 'width')).toBe(3);
    expect(attr(f, 'height')).toBe(2);
    expect(Math.max(2, 30 * s)).toBe(2);
    const m = document.querySelector('[data-minimap-module="t"]')!;
    expect([attr(m, 'width'), attr(m, 'height')]).toEqual([2, 2]);
    expect(attr(document.querySelector('[data-minimap-view]')!, 'height')).toBe(4);
  });

  it('hides while presenting and shows again after it', () => {
    render(<Harness initial={workspaceOf({ modules, frames: [{ id: 'f', title: 'f', x: 0, y: 0, w: 415, h: 737 }] })} />);
    expect(document.querySelector('[data-minimap]')).not.toBeNull();
    sendCommand('present');
    expect(document.querySelector('[data-minimap]')).toBeNull();
    act(() => escape());
    expect(document.querySelector('[data-minimap]')).not.toBeNull();
  });
});
