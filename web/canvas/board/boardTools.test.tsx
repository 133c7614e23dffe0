// @vitest-environment jsdom
// The board's tools in the mounted board: presentation with its timers, the
// context menus and what their presses reach, float bars, the dock, desktop
// and page drops, corner bar, starter cards and the tool keys.
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { defaultWorkspace, type CanvasFrame, type CanvasModule, type Workspace } from '../model/index';
import type { DesktopDragEvent } from './drops';
import { createRequestLedger } from './requestLedger';
import type { CanvasSelection, WorkspaceCanvasProps } from './types';
import { WorkspaceCanvas } from './WorkspaceCanvas';

const host = vi.hoisted(() => ({
  isDesktop: false,
  pickImage: (async () => null) as () => Promise<string | null>,
  dragHandler: null as null | ((event: { payload: unknown }) => void),
  scaleFactor: (async () => 1) as () => Promise<number>,
  unlistened: 0,
}));

vi.mock('../../host/hostAdapter', async (importOriginal) => {
  const real = await importOriginal<typeof import('../../host/hostAdapter')>();
  const adapter = Object.create(real.hostAdapter) as typeof real.hostAdapter;
  Object.defineProperty(adapter, 'isDesktop', { get: () => host.isDesktop });
  Object.defineProperty(adapter, 'pickImage', { get: () => () => host.pickImage() });
  return { ...real, hostAdapter: adapter };
});

vi.mock('../../host/hostModules', async (importOriginal) => {
  const real = await importOriginal<typeof import('../../host/hostModules')>();
  return {
    ...real,
    loadWebviewModule: async () => ({
      getCurrentWebview: () => ({
        window: { scaleFactor: () => host.scaleFactor() },
        onDragDropEvent: async (handler: (event: { payload: unknown }) => void) => {
          host.dragHandler = handler;
          return () => {
            host.unlistened += 1;
            host.dragHandler = null;
          };
        },
      }),
    }),
  };
});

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
const frame = (id: string, x: number, extra: Partial<CanvasFrame> = {}): CanvasFrame => ({ id, title: `框${id}`, x, y: 0, w: 415, h: 737, ...extra });

function workspaceOf(parts: Partial<Workspace>): Workspace {
  return { modules: [], frames: [], edges: [], view: { x: 0, y: 0, scale: 1 }, notes: '', ...parts };
}

let current: Workspace;
let selection: CanvasSelection | null;
const notices: string[] = [];
type HarnessProps = Omit<WorkspaceCanvasProps, 'workspace' | 'onChange' | 'renderModule'> & { initial: Workspace };
function Harness({ initial, ...rest }: HarnessProps) {
  const [workspace, setWorkspace] = useState(initial);
  const [ledger] = useState(createRequestLedger);
  current = workspace;
  return (
    <WorkspaceCanvas
      workspace={workspace}
      onChange={(next) => {
        current = next;
        setWorkspace(next);
      }}
      renderModule={(module) => <span data-body={module.id}>{module.title}</span>}
      requestLedger={ledger}
      onNotice={(text) => notices.push(text)}
      onSelectionChange={(s) => (selection = s)}
      {...rest}
    />
  );
}

const root = () => document.querySelector('[data-canvas-root]') as HTMLElement;
const world = () => document.querySelector('[data-canvas-world]') as HTMLElement;
const moduleEl = (id: string) => document.querySelector(`[data-module-id="${id}"]`) as HTMLElement;
const frameEl = (id: string) => document.querySelector(`[data-frame-id="${id}"]`) as HTMLElement;
const menu = () => document.querySelector('[data-canvas-context-menu]') as HTMLElement | null;
const menuIds = () => Array.from(document.querySelectorAll('[data-menu-item]')).map((el) => el.getAttribute('data-menu-item'));
const menuLabels = () => Array.from(document.querySelectorAll('[data-menu-item]')).map((el) => el.textContent);
const pick = (id: string) => fireEvent.click(document.querySelector(`[data-menu-item="${id}"]`)!);
const key = (init: KeyboardEventInit, target: EventTarget = document.body) => {
  const event = new KeyboardEvent('keydown', { bubbles: true, cancelable: true, ...init });
  act(() => void target.dispatchEvent(event));
  return event;
};

/** Boxes are stored in whole pixels: the centre is where it was asked for, within half a pixel. */
function expectCentre(box: { x: number; y: number; w: number; h: number }, [x, y]: [number, number]) {
  expect(Math.abs(box.x + box.w / 2 - x)).toBeLessThanOrEqual(0.5);
  expect(Math.abs(box.y + box.h / 2 - y)).toBeLessThanOrEqual(0.5);
}

/** A 1200 × 800 board at the page's corner (jsdom lays nothing out). */
function sizeRoot(left = 0, top = 0) {
  const el = root();
  Object.defineProperty(el, 'clientWidth', { configurable: true, value: 1200 });
  Object.defineProperty(el, 'clientHeight', { configurable: true, value: 800 });
  el.getBoundingClientRect = () => ({ left, top, width: 1200, height: 800, right: left + 1200, bottom: top + 800, x: left, y: top, toJSON: () => ({}) });
}

beforeEach(() => {
  localStorage.clear();
  notices.length = 0;
  selection = null;
  host.isDesktop = false;
  host.pickImage = async () => null;
  host.scaleFactor = async () => 1;
  host.dragHandler = null;
  host.unlistened = 0;
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe('presentation', () => {
  const three = workspaceOf({ frames: [frame('a', 0), frame('b', 500), frame('c', 1000)], view: { x: 37, y: -12, scale: 0.8 } });
  const count = () => document.querySelector('[data-presenter-count]')?.textContent;
  const playLabel = () => document.querySelector('[data-presenter-play]')?.textContent;

  it('autoplay steps every 3.5 s and stops as it reaches the last keyframe', () => {
    vi.useFakeTimers();
    render(<Harness initial={three} />);
    key({ key: 'z' });
    expect(count()).toBe('1/3');
    key({ key: ' ' });
    expect(playLabel()).toBe('暂停');
    act(() => void vi.advanceTimersByTime(3499));
    expect(count()).toBe('1/3');
    act(() => void vi.advanceTimersByTime(1));
    expect(count()).toBe('2/3');
    act(() => void vi.advanceTimersByTime(3500));
    expect([count(), playLabel()]).toEqual(['3/3', '播放']);
    act(() => void vi.advanceTimersByTime(10_000));
    expect(count()).toBe('3/3');
  });

  it('play at the last keyframe turns itself off after 3.5 s without moving; ArrowRight there while playing only stops', () => {
    vi.useFakeTimers();
    render(<Harness initial={three} />);
    key({ key: 'z' });
    key({ key: 'ArrowRight' });
    key({ key: 'PageDown' });
    expect(count()).toBe('3/3');
    key({ key: ' ' });
    act(() => void vi.advanceTimersByTime(3500));
    expect([count(), playLabel()]).toEqual(['3/3', '播放']);
    key({ key: ' ' });
    const stop = key({ key: 'ArrowRight' });
    expect(stop.defaultPrevented).toBe(true);
    expect([count(), playLabel()]).toEqual(['3/3', '播放']);
    fireEvent.click(document.querySelector('[data-presenter-prev]')!);
    expect(count()).toBe('2/3');
  });

  it('while presenting displays only the modules the keyframe or the glide under way can show; after it, those near the editing view', () => {
    vi.useFakeTimers();
    const initial = workspaceOf({
      frames: [frame('a', -1600), frame('b', 1000)],
      modules: [mod('in-a', -1500, 100), mod('in-b', 1100, 100), mod('far', 0, 1500)],
    });
    render(<Harness initial={initial} />);
    sizeRoot();
    const displayed = () => ['in-a', 'in-b', 'far'].filter((id) => moduleEl(id).style.display !== 'none');
    expect(displayed()).toEqual(['in-a', 'in-b', 'far']);
    key({ key: 'z' });
    // Gliding from the editing view (which shows in-b) to the first frame.
    expect(displayed()).toEqual(['in-a', 'in-b']);
    act(() => void vi.advanceTimersByTime(420));
    expect(displayed()).toEqual(['in-a']);
    key({ key: 'ArrowRight' });
    expect(displayed()).toEqual(['in-a', 'in-b']);
    act(() => void vi.advanceTimersByTime(420));
    expect(displayed()).toEqual(['in-b']);
    key({ key: 'Escape' });
    expect(displayed()).toEqual(['in-b']);
  });

  it('while editing displays the modules near the view; a pan across the held edge brings the others in, the selected one stays', () => {
    const initial = workspaceOf({
      modules: [mod('near', 100, 100), mod('edge', 1350, 100), mod('right', 2600, 100), mod('below', 100, 3000)],
    });
    render(<Harness initial={initial} />);
    const displayed = () => ['near', 'edge', 'right', 'below'].filter((id) => moduleEl(id).style.display !== 'none');
    // Before the board has a size, all of them.
    expect(displayed()).toEqual(['near', 'edge', 'right', 'below']);
    sizeRoot();
    fireEvent.mouseDown(moduleEl('near'), { button: 0, clientX: 150, clientY: 150 });
    fireEvent.mouseUp(window, { button: 0, clientX: 150, clientY: 150 });
    // The view (0–1200 × 0–800) and a quarter of it on each side: "edge" overlaps the margin.
    expect(displayed()).toEqual(['near', 'edge']);
    // A small pan stays within the held area: nothing changes.
    fireEvent.wheel(root(), { deltaX: 200, deltaY: 0, clientX: 400, clientY: 300 });
    expect(current.view.x).toBe(-200);
    expect(displayed()).toEqual(['near', 'edge']);
    // Across its edge: the area follows the view; the selected module is kept though far behind.
    fireEvent.wheel(root(), { deltaX: 1800, deltaY: 0, clientX: 400, clientY: 300 });
    expect(current.view.x).toBe(-2000);
    expect(displayed()).toEqual(['near', 'right']);
    // Not children of the world layer, which each pan step restyles: the engine
    // would work out each undisplayed child's style again at every step.
    expect([...world().children].some((el) => el.hasAttribute('data-module-id'))).toBe(false);
    expect(moduleEl('below').parentElement?.closest('[data-canvas-modules]')?.parentElement).toBe(world());
  });

  it('glides only while a step is under way and stops gliding by the clock', () => {
    vi.useFakeTimers();
    render(<Harness initial={three} />);
    expect(world().style.transition).toBe('');
    key({ key: 'z' });
    expect(world().style.transition).toContain('420ms');
    act(() => void vi.advanceTimersByTime(420));
    expect(world().style.transition).toBe('');
    key({ key: 'ArrowRight' });
    expect(world().style.transition).toContain('420ms');
    // Play and pause keep the keyframe: no new glide.
    act(() => void vi.advanceTimersByTime(420));
    key({ key: ' ' });
    expect(world().style.transition).toBe('');
  });

  it('Escape returns to the exact editing view with nothing selected; the tools come back', () => {
    render(<Harness initial={three} />);
    sizeRoot();
    fireEvent.mouseDown(document.querySelector('[data-frame-id="b"] [data-frame-header]')!, { button: 0 });
    fireEvent.mouseUp(window);
    expect(selection).toEqual({ type: 'frame', id: 'b' });
    const before = world().style.transform;
    key({ key: 'z' });
    expect(world().style.transform).not.toBe(before);
    expect(document.querySelector('[data-canvas-dock]')).toBeNull();
    expect(document.querySelector('[data-canvas-corner-bar]')).toBeNull();
    key({ key: 'ArrowRight' });
    key({ key: 'Escape' });
    expect(world().style.transform).toBe(before);
    expect(current.view).toEqual(three.view);
    expect(selection).toBeNull();
    expect(document.querySelector('[data-presenter-bar]')).toBeNull();
    expect(document.querySelector('[data-canvas-dock]')).not.toBeNull();
  });

  it('without frames the corner bar\'s 放映 only says there is nothing to present', () => {
    render(<Harness initial={workspaceOf({ modules: [mod('a', 0, 0)] })} />);
    fireEvent.click(screen.getByText('放映'));
    expect(notices).toEqual(['还没有可放映的屏：先加一个画框（一屏一帧），再把内容摆进去']);
    expect(document.querySelector('[data-presenter-bar]')).toBeNull();
  });

  it('with one keyframe the bar reads 1/1 with both arrows disabled; a right-click shows no menu', () => {
    render(<Harness initial={workspaceOf({ frames: [frame('a', 0)] })} />);
    key({ key: 'z' });
    expect(count()).toBe('1/1');
    expect((document.querySelector('[data-presenter-prev]') as HTMLButtonElement).disabled).toBe(true);
    expect((document.querySelector('[data-presenter-next]') as HTMLButtonElement).disabled).toBe(true);
    const event = new MouseEvent('contextmenu', { bubbles: true, cancelable: true });
    act(() => void root().dispatchEvent(event));
    expect(event.defaultPrevented).toBe(true);
    expect(menu()).toBeNull();
  });
});

describe('context menus', () => {
  const rightClick = (el: Element, x = 100, y = 100) => fireEvent.contextMenu(el, { clientX: x, clientY: y });

  it.each([
    [
      'a module in a frame',
      workspaceOf({ frames: [frame('a', 0)], modules: [mod('m', 20, 50, { frameId: 'a' })] }),
      {},
      ['lock', 'front', 'center', 'unframe', 'link', 'reset', 'close'],
    ],
    [
      'a module in no frame, two open frames and one collapsed',
      workspaceOf({ frames: [frame('a', 0), frame('b', 500, { collapsed: true }), frame('c', 1000)], modules: [mod('m', 2000, 0)] }),
      {},
      ['lock', 'front', 'center', 'frame-a', 'frame-c', 'link', 'reset', 'close'],
    ],
    [
      'a module whose frame is gone, on a board without frames',
      workspaceOf({ modules: [mod('m', 0, 0, { frameId: 'gone' })] }),
      {},
      ['lock', 'front', 'center', 'link', 'reset', 'close'],
    ],
    [
      'an image with both image operations',
      workspaceOf({ modules: [mod('m', 0, 0, { kind: 'image', src: '/p/a.png' })] }),
      { onPickImageFor: () => {}, onEnhanceImage: () => {} },
      ['lock', 'front', 'center', 'replace', 'enhance', 'link', 'reset', 'close'],
    ],
  ])('%s', (_name, initial, props, ids) => {
    render(<Harness initial={initial} {...props} />);
    rightClick(moduleEl('m'));
    expect(menuIds()).toEqual(ids);
  });

  it('a locked module offers 解锁, and 还原尺寸 still resizes it', () => {
    render(<Harness initial={workspaceOf({ modules: [mod('m', 0, 0, { locked: true, w: 500 })] })} />);
    rightClick(moduleEl('m'));
    expect(menuLabels()[0]).toBe('解锁（允许拖动与改大小）');
    pick('reset');
    expect(current.modules[0]).toMatchObject({ w: 360, h: 260, locked: true });
    expect(menu()).toBeNull();
  });

  it.each([
    ['an open frame', {}, { onExportFrame: () => {} }, ['collapse', 'add-image', 'export-html', 'export-png', 'release', 'delete']],
    ['a collapsed frame', { collapsed: true }, { onExportFrame: () => {} }, ['collapse', 'export-html', 'export-png', 'release', 'delete']],
    ['a frame without export', {}, {}, ['collapse', 'add-image', 'release', 'delete']],
  ])('%s', (_name, extra, props, ids) => {
    render(<Harness initial={workspaceOf({ frames: [frame('a', 0, extra)] })} {...props} />);
    rightClick(frameEl('a'));
    expect(menuIds()).toEqual(ids);
  });

  it('the empty canvas menu; 铺开默认布局 keeps camera and notes; 新建画框 lands where the menu opened', () => {
    const initial = workspaceOf({ frames: [frame('a', 0)], modules: [mod('m', 0, 0)], view: { x: 100, y: 50, scale: 2 }, notes: '记一笔' });
    const replaced: Array<[Workspace, Workspace]> = [];
    render(<Harness initial={initial} onLayoutReplaced={(previous, next) => replaced.push([previous, next])} />);
    sizeRoot();
    rightClick(root(), 700, 450);
    expect(menuIds()).toEqual(['fit', 'one', 'frame', 'image', 'layout']);
    pick('frame');
    const made = current.frames[1];
    // (700 − 100) / 2, (450 − 50) / 2 is the new frame's centre.
    expectCentre(made, [300, 200]);
    rightClick(root(), 10, 10);
    pick('layout');
    const fresh = defaultWorkspace();
    expect(current).toEqual({ ...initial, modules: fresh.modules, frames: [], edges: fresh.edges });
    expect(current.edges.filter((e) => e.label)).toHaveLength(2);
    // The one replacement of the whole layout is reported with the board before it, for the App's undo.
    expect(replaced).toHaveLength(1);
    expect(replaced[0]![0].frames.map((f) => f.id)).toEqual(['a', made.id]);
    expect(replaced[0]![1]).toBe(current);
  });

  it('is placed at the point, clamped by the window: 150 px from its right edge, 24 + 26 per entry from its bottom', () => {
    render(<Harness initial={workspaceOf({})} />);
    const { innerWidth: w, innerHeight: h } = window;
    rightClick(root(), w - 20, h - 5);
    expect(menu()!.style.left).toBe(`${w - 150}px`);
    expect(menu()!.style.top).toBe(`${h - 24 - 26 * 5}px`);
    rightClick(root(), -30, 2);
    expect([menu()!.style.left, menu()!.style.top]).toEqual(['4px', '4px']);
  });

  it('closes on Escape (which then leaves focus mode alone), a wheel turn and a press outside; a further right-click replaces it', () => {
    const onToggleZen = vi.fn();
    render(<Harness initial={workspaceOf({ modules: [mod('m', 0, 0)] })} zen onToggleZen={onToggleZen} />);
    rightClick(root());
    key({ key: 'Escape' });
    expect(menu()).toBeNull();
    expect(onToggleZen).not.toHaveBeenCalled();
    rightClick(root());
    fireEvent.wheel(document.body);
    expect(menu()).toBeNull();
    rightClick(root());
    fireEvent.mouseDown(document.body);
    expect(menu()).toBeNull();
    rightClick(root());
    fireEvent.mouseDown(moduleEl('m'), { button: 2 });
    rightClick(moduleEl('m'));
    expect(menuIds()[0]).toBe('lock');
  });

  it('a press on an entry is kept from the board: inside-editing goes on, the selection stays, no pan starts', () => {
    render(<Harness initial={workspaceOf({ modules: [mod('m', 0, 0), mod('n', 400, 0)] })} />);
    fireEvent.doubleClick(moduleEl('m'));
    expect(moduleEl('m').getAttribute('data-module-mode')).toBe('inside');
    rightClick(root(), 600, 400);
    const entry = document.querySelector('[data-menu-item="fit"]')!;
    fireEvent.mouseDown(entry, { button: 0 });
    fireEvent.mouseMove(window, { buttons: 1, clientX: 700, clientY: 500 });
    expect(moduleEl('m').getAttribute('data-module-mode')).toBe('inside');
    expect(selection).toEqual({ type: 'module', id: 'm' });
    expect(current.view).toEqual({ x: 0, y: 0, scale: 1 });
    fireEvent.mouseUp(window);
  });

  it('a right press on a module starts no move: moving afterwards moves nothing', () => {
    render(<Harness initial={workspaceOf({ modules: [mod('m', 0, 0)] })} />);
    const before = current;
    fireEvent.mouseDown(moduleEl('m'), { button: 2, buttons: 2, clientX: 50, clientY: 50 });
    rightClick(moduleEl('m'), 50, 50);
    fireEvent.mouseMove(window, { buttons: 0, clientX: 250, clientY: 150 });
    fireEvent.mouseMove(window, { buttons: 2, clientX: 260, clientY: 160 });
    fireEvent.mouseUp(window, { button: 2 });
    expect(current).toBe(before);
    expect(menu()).not.toBeNull();
  });

  it('entries act on the board as it is when chosen: a module gone meanwhile changes nothing', () => {
    render(<Harness initial={workspaceOf({ modules: [mod('m', 0, 0), mod('n', 400, 0)] })} />);
    fireEvent.mouseDown(moduleEl('m'), { button: 0 });
    fireEvent.mouseUp(window);
    rightClick(moduleEl('m'));
    key({ key: 'Delete' });
    const after = current;
    expect(after.modules.map((m) => m.id)).toEqual(['n']);
    pick('lock');
    expect(current).toBe(after);
  });

  it('an edge: a click centres its target and leaves the selection; a right-click removes it at once', () => {
    const initial = workspaceOf({ modules: [mod('a', 0, 0), mod('b', 800, 400)], edges: [{ from: 'a', to: 'b' }] });
    render(<Harness initial={initial} />);
    sizeRoot();
    fireEvent.mouseDown(moduleEl('a'), { button: 0 });
    fireEvent.mouseUp(window);
    const hit = document.querySelector('[data-edge-index="0"] path')!;
    fireEvent.mouseDown(hit, { button: 0 });
    fireEvent.mouseUp(window);
    fireEvent.click(hit);
    expect(selection).toEqual({ type: 'module', id: 'a' });
    expect(current.view).toEqual({ x: 600 - 900, y: 400 - 475, scale: 1 });
    expect(moduleEl('b').className).toContain('border-accent');
    fireEvent.contextMenu(hit);
    expect(current.edges).toEqual([]);
    expect(menu()).toBeNull();
  });
});

describe('float bars', () => {
  const select = (id: string) => {
    fireEvent.mouseDown(moduleEl(id), { button: 0 });
    fireEvent.mouseUp(window);
  };
  const barIds = () => Array.from(document.querySelectorAll('[data-floating-bar] [data-bar-action]')).map((el) => el.getAttribute('data-bar-action'));
  const more = () => fireEvent.click(document.querySelector('[data-toolbar-more]')!);

  it.each([
    ['a locked image with enhance', mod('m', 0, 0, { kind: 'image', locked: true }), true, ['center', 'link', 'enhance', 'lock', 'close']],
    ['an image without enhance', mod('m', 0, 0, { kind: 'image' }), false, ['center', 'link', 'lock', 'reset', 'close']],
    ['notes with enhance given', mod('m', 0, 0), true, ['center', 'link', 'lock', 'reset', 'close']],
  ])('%s', (_name, module, enhance, ids) => {
    render(<Harness initial={workspaceOf({ modules: [module] })} onEnhanceImage={enhance ? () => {} : undefined} />);
    select('m');
    more();
    expect(barIds()).toEqual(ids);
    const dividers = document.querySelectorAll('[data-toolbar-more-panel] .h-px').length;
    expect(dividers).toBe(ids.includes('reset') ? 1 : 0);
  });

  it('stands above every module however high z has grown, and keeps its screen size at any zoom', () => {
    const initial = workspaceOf({ modules: [mod('m', 100, 200, { z: 400 }), mod('n', 0, 0, { z: 3 })], view: { x: 0, y: 0, scale: 0.25 } });
    render(<Harness initial={initial} />);
    select('n');
    const bar = document.querySelector('[data-floating-bar]') as HTMLElement;
    expect(Number(bar.style.zIndex)).toBeGreaterThan(400);
    expect((bar.firstElementChild as HTMLElement).style.transform).toBe('scale(4) translate(-50%, -8px)');
    expect([bar.style.left, bar.style.top]).toEqual(['100px', '0px']);
  });

  it('the frame bar folds to 展开 and a menu of 删除画框 alone; deleting keeps its modules', () => {
    render(<Harness initial={workspaceOf({ frames: [frame('a', 0)], modules: [mod('m', 20, 50, { frameId: 'a' })] })} onExportFrame={() => {}} />);
    fireEvent.mouseDown(document.querySelector('[data-frame-header]')!, { button: 0 });
    fireEvent.mouseUp(window);
    more();
    expect(barIds()).toEqual(['add-image', 'collapse', 'export-html', 'export-png', 'delete-frame']);
    fireEvent.click(document.querySelector('[data-bar-action="collapse"]')!);
    more();
    expect(barIds()).toEqual(['collapse', 'delete-frame']);
    expect(document.querySelector('[data-bar-action="collapse"]')!.textContent).toBe('展开');
    fireEvent.click(document.querySelector('[data-bar-action="delete-frame"]')!);
    expect(current.frames).toEqual([]);
    expect(current.modules.map((m) => [m.id, m.frameId])).toEqual([['m', undefined]]);
    expect(document.querySelector('[data-floating-bar]')).toBeNull();
  });

  it('a press on the bar reaches nothing; with its menu open a press on the canvas closes it and still pans', () => {
    render(<Harness initial={workspaceOf({ modules: [mod('m', 0, 0), mod('n', 400, 0, { z: 2 })] })} />);
    select('m');
    fireEvent.mouseDown(document.querySelector('[data-bar-action="center"]')!, { button: 0 });
    expect(selection).toEqual({ type: 'module', id: 'm' });
    fireEvent.mouseUp(window);
    more();
    expect(document.querySelector('[data-toolbar-more-panel]')).not.toBeNull();
    fireEvent.mouseDown(root(), { button: 0, clientX: 900, clientY: 700 });
    fireEvent.mouseMove(window, { buttons: 1, clientX: 950, clientY: 700 });
    fireEvent.mouseUp(window);
    expect(document.querySelector('[data-toolbar-more-panel]')).toBeNull();
    expect(selection).toBeNull();
    expect(current.view.x).toBe(50);
  });
});

describe('dock', () => {
  const zoom = () => document.querySelector('[data-dock-zoom]') as HTMLElement;
  const zoomDrag = (dx: number) => {
    fireEvent.mouseDown(zoom(), { button: 0, clientX: 500 });
    fireEvent.mouseMove(window, { clientX: 500 + dx / 2 });
    fireEvent.mouseMove(window, { clientX: 500 + dx });
    fireEvent.mouseUp(window);
    fireEvent.click(zoom());
  };

  it.each([
    [240, 2],
    [600, 2],
    [-480, 0.25],
    [2, 1],
  ])('a zoom drag of %i px from scale 1 gives %s', (dx, scale) => {
    render(<Harness initial={workspaceOf({})} />);
    sizeRoot();
    zoomDrag(dx);
    expect(current.view.scale).toBeCloseTo(scale, 9);
    // Only a press that never moved 3 px is a click: the zoom menu opens.
    expect(document.querySelector('[data-dock-zoom-menu]') !== null).toBe(Math.abs(dx) < 3);
  });

  it.each([
    [1.004, '100%'],
    [1.01, undefined],
    [0.5, '50%'],
  ])('at scale %s the row marked 当前 is %j', (scale, marked) => {
    render(<Harness initial={workspaceOf({ view: { x: 0, y: 0, scale } })} />);
    fireEvent.click(zoom());
    const rows = Array.from(document.querySelectorAll('[data-zoom-row]'));
    const current = rows.filter((row) => row.textContent?.endsWith('当前')).map((row) => row.getAttribute('data-zoom-row'));
    expect(current).toEqual(marked ? [marked] : []);
  });

  it('from 10 % (zoom to selection) no step or drag out zooms in, and no menu row is marked 当前', () => {
    render(<Harness initial={workspaceOf({ view: { x: 0, y: 0, scale: 0.1 } })} />);
    sizeRoot();
    fireEvent.click(zoom());
    expect(Array.from(document.querySelectorAll('[data-zoom-row]')).filter((row) => row.textContent?.endsWith('当前'))).toEqual([]);
    fireEvent.click(screen.getByText('缩小一级'));
    zoomDrag(-60);
    fireEvent.keyDown(window, { key: '-', ctrlKey: true });
    fireEvent.wheel(document.querySelector('[data-canvas-root]')!, { deltaY: 100, clientX: 400, clientY: 300 });
    expect(current.view.scale).toBe(0.1);
    expect(zoom().textContent).toContain('10%');
    fireEvent.click(zoom());
    fireEvent.click(screen.getByText('放大一级'));
    expect(current.view.scale).toBe(0.25);
  });

  it('回到上次缩放 swaps the two zooms; 缩放到选中 needs a selection', () => {
    render(<Harness initial={workspaceOf({ modules: [mod('m', 0, 0)] })} />);
    sizeRoot();
    fireEvent.click(zoom());
    expect(screen.queryByText('回到上次缩放')).toBeNull();
    expect(screen.queryByText('缩放到选中')).toBeNull();
    fireEvent.click(screen.getByText('150%'));
    expect(document.querySelector('[data-dock-zoom-menu]')).toBeNull();
    fireEvent.click(zoom());
    fireEvent.click(screen.getByText('回到上次缩放'));
    expect(current.view.scale).toBe(1);
    fireEvent.click(zoom());
    fireEvent.click(screen.getByText('回到上次缩放'));
    expect(current.view.scale).toBe(1.5);
  });

  it('the view panel flips switches; the focus switch turns zen and auto-hide on together and both off', () => {
    let zen = false;
    const onToggleZen = vi.fn(() => (zen = !zen));
    const view = render(<Harness initial={workspaceOf({})} zen={zen} onToggleZen={onToggleZen} />);
    const open = () => fireEvent.click(screen.getByText('视图 ⋯'));
    open();
    fireEvent.click(document.querySelector('[data-view-row="grid"]')!);
    expect(root().className).not.toContain('canvas-grid');
    open();
    fireEvent.click(document.querySelector('[data-view-row="focus"]')!);
    expect(onToggleZen).toHaveBeenCalledTimes(1);
    view.rerender(<Harness initial={workspaceOf({})} zen={zen} onToggleZen={onToggleZen} />);
    // Auto-hide: the pill, until the pointer nears the bottom of the window.
    expect(document.querySelector('[data-dock-pill]')).not.toBeNull();
    fireEvent.mouseMove(window, { clientX: 10, clientY: window.innerHeight - 10 });
    expect(document.querySelector('[data-canvas-dock]')).not.toBeNull();
    open();
    expect(document.querySelector('[data-view-row="focus"]')!.getAttribute('aria-pressed')).toBe('true');
    fireEvent.click(document.querySelector('[data-view-row="focus"]')!);
    expect(onToggleZen).toHaveBeenCalledTimes(2);
    view.rerender(<Harness initial={workspaceOf({})} zen={zen} onToggleZen={onToggleZen} />);
    fireEvent.mouseMove(window, { clientX: 10, clientY: 10 });
    expect(document.querySelector('[data-dock-pill]')).toBeNull();
  });

  it('a right-click on the pill reaches the canvas; on the full dock it opens nothing', () => {
    render(<Harness initial={workspaceOf({})} />);
    fireEvent.contextMenu(document.querySelector('[data-canvas-dock]')!);
    expect(menu()).toBeNull();
    fireEvent.click(screen.getByText('视图 ⋯'));
    fireEvent.click(document.querySelector('[data-view-row="focus"]')!);
    fireEvent.mouseMove(window, { clientX: 10, clientY: 10 });
    fireEvent.contextMenu(document.querySelector('[data-dock-pill]')!);
    expect(menuIds()[0]).toBe('fit');
  });

  it('the help panel lists the sheet; its undo row says layout edits are not undone', () => {
    render(<Harness initial={workspaceOf({})} />);
    fireEvent.click(screen.getByText('?'));
    const panel = document.querySelector('[data-dock-help-panel]')!;
    expect(panel.textContent).toContain('画布快捷键');
    expect(panel.textContent).toContain('撤销正文（含编辑器模块；画布的摆放与增删不可撤销');
    fireEvent.click(screen.getByTitle('关闭'));
    expect(document.querySelector('[data-dock-help-panel]')).toBeNull();
  });
});

describe('tool keys', () => {
  it.each([
    ['h then v', ['h', 'v'], (ws: Workspace) => ws, 'select'],
    ['H', ['H'], (ws: Workspace) => ws, 'hand'],
  ])('%s', (_name, keys, _ws, tool) => {
    render(<Harness initial={workspaceOf({})} />);
    for (const k of keys) expect(key({ key: k }).defaultPrevented).toBe(true);
    expect(document.querySelector(`[data-canvas-dock] button[title^="${tool === 'hand' ? '抓手' : '选择'}"]`)!.getAttribute('aria-pressed')).toBe('true');
  });

  it('g, s, m and l flip their switches; in a text field, with a modifier or with an overlay open they do nothing', () => {
    const view = render(
      <>
        <input aria-label="field" />
        <Harness initial={workspaceOf({})} />
      </>,
    );
    const pressed = (row: string) => {
      fireEvent.click(screen.getByText('视图 ⋯'));
      const on = document.querySelector(`[data-view-row="${row}"]`)!.getAttribute('aria-pressed');
      fireEvent.click(screen.getByText('视图 ⋯'));
      return on;
    };
    key({ key: 'g' });
    expect(root().className).not.toContain('canvas-grid');
    key({ key: 'l' });
    expect(pressed('guides')).toBe('true');
    expect(key({ key: 's', ctrlKey: true }).defaultPrevented).toBe(false);
    expect(key({ key: 'm' }, document.querySelector('input')!).defaultPrevented).toBe(false);
    expect([pressed('snap'), pressed('minimap')]).toEqual(['true', 'true']);
    view.rerender(
      <>
        <input aria-label="field" />
        <Harness initial={workspaceOf({})} hotkeysEnabled={false} />
      </>,
    );
    expect(key({ key: 'g' }).defaultPrevented).toBe(false);
    expect(root().className).not.toContain('canvas-grid');
  });
});

describe('corner bar and starter cards', () => {
  it('模块 and 版本 are exclusive toggles; 放大清晰化 shows for a selected image only', () => {
    const onEnhanceImage = vi.fn();
    render(<Harness initial={workspaceOf({ modules: [mod('i', 0, 0, { kind: 'image', title: '海报' }), mod('n', 400, 0)] })} onEnhanceImage={onEnhanceImage} />);
    const toggle = (which: string) => document.querySelector(`[data-panel-toggle="${which}"]`) as HTMLElement;
    fireEvent.click(toggle('index'));
    fireEvent.click(toggle('versions'));
    expect([toggle('index').getAttribute('aria-pressed'), toggle('versions').getAttribute('aria-pressed')]).toEqual(['false', 'true']);
    fireEvent.click(toggle('index'));
    expect([toggle('index').getAttribute('aria-pressed'), toggle('versions').getAttribute('aria-pressed')]).toEqual(['true', 'false']);
    fireEvent.click(toggle('index'));
    expect(toggle('index').getAttribute('aria-pressed')).toBe('false');
    expect(document.querySelector('[data-corner-enhance]')).toBeNull();
    fireEvent.mouseDown(moduleEl('i'), { button: 0 });
    fireEvent.mouseUp(window);
    fireEvent.click(document.querySelector('[data-corner-enhance]')!);
    expect(onEnhanceImage).toHaveBeenCalledWith(expect.objectContaining({ id: 'i' }));
    expect(document.querySelector('[data-corner-enhance]')!.getAttribute('title')).toBe('把「海报」超分放大一版，落在原图右边');
    fireEvent.mouseDown(moduleEl('n'), { button: 0 });
    fireEvent.mouseUp(window);
    expect(document.querySelector('[data-corner-enhance]')).toBeNull();
  });

  it('cards call their actions and keep their presses; they hide while a module is edited inside', () => {
    const starters = { onGenerate: vi.fn(), onImport: vi.fn(), onBlank: vi.fn() };
    render(<Harness initial={workspaceOf({ modules: [mod('m', 0, 0)] })} starters={starters} />);
    fireEvent.mouseDown(moduleEl('m'), { button: 0 });
    fireEvent.mouseUp(window);
    fireEvent.mouseDown(document.querySelector('[data-starter-card="import"]')!, { button: 0 });
    expect(selection).toEqual({ type: 'module', id: 'm' });
    fireEvent.click(document.querySelector('[data-starter-card="import"]')!);
    fireEvent.click(document.querySelector('[data-starter-card="blank"]')!);
    expect([starters.onGenerate.mock.calls.length, starters.onImport.mock.calls.length, starters.onBlank.mock.calls.length]).toEqual([0, 1, 1]);
    fireEvent.doubleClick(moduleEl('m'));
    expect(document.querySelector('[data-starter-cards]')).toBeNull();
  });
});

describe('image drops and pickers', () => {
  const drop = (payload: DesktopDragEvent) => act(async () => host.dragHandler!({ payload }));
  const mounted = async (initial: Workspace, props: Partial<HarnessProps> = {}) => {
    const view = render(<Harness initial={initial} {...props} />);
    await act(async () => {});
    sizeRoot(200, 100);
    return view;
  };

  it('a desktop drop adds one 375 × 667 picture for its first image file at the drop point, in no frame even on one', async () => {
    host.isDesktop = true;
    host.scaleFactor = async () => 1.5;
    await mounted(workspaceOf({ frames: [frame('a', 0, { w: 800, h: 800 })], view: { x: 0, y: 0, scale: 1 } }));
    await drop({ type: 'enter', paths: ['/d/a.txt'], position: { x: 0, y: 0 } });
    expect(root().className).toContain('ring-accent');
    await drop({ type: 'drop', paths: ['/d/a.txt', '/d/b.PNG', '/d/c.jpg'], position: { x: 600, y: 300 } });
    expect(root().className).not.toContain('ring-accent');
    expect(current.modules).toHaveLength(1);
    const added = current.modules[0];
    expect(added).toMatchObject({ kind: 'image', src: '/d/b.PNG', title: '图片', w: 375, h: 667 });
    expect(added.frameId).toBeUndefined();
    // 600 / 1.5 − 200, 300 / 1.5 − 100: the canvas point (200, 100).
    expectCentre(added, [200, 100]);
  });

  it.each([
    ['no picture among the files', ['/d/a.txt', '/d/b.pdf'], async () => 1, 0],
    ['no scale factor: the middle of the board', ['/d/x.webp'], async () => Promise.reject(new Error('gone')), 1],
  ])('%s', async (_name, paths, scaleFactor, count) => {
    host.isDesktop = true;
    host.scaleFactor = scaleFactor;
    await mounted(workspaceOf({}));
    await drop({ type: 'drop', paths, position: { x: 10, y: 10 } });
    expect(current.modules).toHaveLength(count);
    if (count) expectCentre(current.modules[0], [600, 400]);
  });

  it('a desktop drop while presenting adds nothing; unmounting ends the subscription', async () => {
    host.isDesktop = true;
    const view = await mounted(workspaceOf({ frames: [frame('a', 0)] }));
    key({ key: 'z' });
    await drop({ type: 'drop', paths: ['/d/b.png'], position: { x: 10, y: 10 } });
    expect(current.modules).toEqual([]);
    view.unmount();
    expect(host.unlistened).toBe(1);
  });

  it('a page drop in the desktop build adds nothing; in the browser build it gives the desktop-only notice', async () => {
    const file = new File(['x'], 'p.png', { type: 'image/png' });
    for (const desktop of [true, false]) {
      host.isDesktop = desktop;
      const view = await mounted(workspaceOf({}));
      const over = fireEvent.dragOver(root(), { dataTransfer: { types: ['Files'], files: [file], dropEffect: 'none' } });
      expect(over).toBe(false);
      fireEvent.drop(root(), { dataTransfer: { types: ['Files'], files: [file] } });
      expect(current.modules).toEqual([]);
      view.unmount();
    }
    expect(notices).toEqual(['画布图片模块仅桌面端可用（浏览器模式没有本地文件路径）']);
  });

  it('框内新建图片… places the picked file in the frame as its member, titled by its name; a cancel adds nothing', async () => {
    host.isDesktop = true;
    host.pickImage = async () => '/图片/海报 1.png';
    await mounted(workspaceOf({ frames: [frame('a', 0)] }));
    fireEvent.contextMenu(frameEl('a'));
    await act(async () => pick('add-image'));
    const added = current.modules[0];
    expect(added).toMatchObject({ src: '/图片/海报 1.png', title: '海报 1.png', frameId: 'a' });
    expectCentre(added, [207.5, 15 + 368.5]);
    host.pickImage = async () => null;
    fireEvent.contextMenu(root(), { clientX: 900, clientY: 700 });
    await act(async () => pick('image'));
    expect(current.modules).toHaveLength(1);
  });

  it('新建画框 from the toolbar and 新建图片模块… go beside what fills the middle of the view, which then shows them; on free ground they stay in the middle', async () => {
    host.isDesktop = true;
    host.pickImage = async () => '/p/a.png';
    const gap = 24;
    const clear = (box: { x: number; y: number; w: number; h: number }, others: { x: number; y: number; w: number; h: number }[]) =>
      others.every((o) => box.x >= o.x + o.w + gap || box.x + box.w <= o.x - gap || box.y >= o.y + o.h + gap || box.y + box.h <= o.y - gap);
    const shown = (box: { x: number; y: number; w: number; h: number }) => {
      const { x, y, scale } = current.view;
      return box.x * scale + x >= 0 && box.y * scale + y >= 0 && (box.x + box.w) * scale + x <= 1200 && (box.y + box.h) * scale + y <= 800;
    };
    // The default workbench at 100 %: the editor fills the middle of the 1200 × 800 board.
    const initial = defaultWorkspace();
    const view = await mounted(initial);
    view.rerender(<Harness initial={initial} command={{ kind: 'new-frame', nonce: 1 }} />);
    const made = current.frames[0];
    expect(clear(made, initial.modules)).toBe(true);
    expect(shown(made)).toBe(true);
    expect(notices.at(-1)).toBe(`已新建「${made.title}」，把模块拖进框里即成组`);
    fireEvent.contextMenu(root(), { clientX: 900, clientY: 700 });
    await act(async () => pick('image'));
    const picture = current.modules.at(-1)!;
    expect(picture).toMatchObject({ kind: 'image', src: '/p/a.png', w: 375, h: 667 });
    expect(clear(picture, [...initial.modules, made])).toBe(true);
    expect(shown(picture)).toBe(true);
    view.unmount();

    const empty = workspaceOf({ view: { x: 100, y: 50, scale: 2 } });
    const again = await mounted(empty);
    again.rerender(<Harness initial={empty} command={{ kind: 'new-frame', nonce: 2 }} />);
    // The middle of the board: (600 − 100) / 2, (400 − 50) / 2; the camera stays.
    expectCentre(current.frames[0], [250, 175]);
    expect(current.view).toEqual(empty.view);
    fireEvent.contextMenu(root(), { clientX: 10, clientY: 10 });
    await act(async () => pick('image'));
    expect(clear(current.modules[0], [current.frames[0]])).toBe(true);
  });

  it('in the browser build the pickers only give the notice', async () => {
    await mounted(workspaceOf({ frames: [frame('a', 0)] }));
    fireEvent.contextMenu(root(), { clientX: 900, clientY: 700 });
    await act(async () => pick('image'));
    fireEvent.contextMenu(frameEl('a'));
    await act(async () => pick('add-image'));
    expect(notices).toEqual(['画布图片模块仅桌面端可用（浏览器模式没有本地文件路径）', '画布图片模块仅桌面端可用（浏览器模式没有本地文件路径）']);
    expect(current.modules).toEqual([]);
  });
});
