// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, waitFor } from '@testing-library/react';
import { StrictMode, useState } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { CanvasCommandKind } from '../../shell/canvasRequests';
import { useTestPublishCanvas } from '../../shell/testing/publishInputs';
import { firstRunWorkspace, maxVersions, type CanvasModule, type CanvasVersion, type Workspace } from '../model/index';
import { BoardController } from './controller';
import { createRequestLedger } from './requestLedger';
import { saveCanvasVersion } from './versionActions';
import type { CanvasSelection, WorkspaceCanvasProps } from './types';
import { WorkspaceCanvas } from './WorkspaceCanvas';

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

function workspaceOf(parts: Partial<Workspace>): Workspace {
  return { modules: [], frames: [], edges: [], view: { x: 0, y: 0, scale: 1 }, notes: '', ...parts };
}

/** The App's part: it holds the workspace and hands every new one back. */
let current: Workspace;
type HarnessProps = Omit<WorkspaceCanvasProps, 'workspace' | 'onChange' | 'renderModule'> & { initial: Workspace } & Partial<Pick<WorkspaceCanvasProps, 'renderModule'>>;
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
      {...rest}
    />
  );
}

const moduleEl = (id: string, nth = 0) => document.querySelectorAll(`[data-module-id="${id}"]`)[nth] as HTMLElement;
const frameHeader = (id: string) => document.querySelector(`[data-frame-id="${id}"] [data-frame-header]`) as HTMLElement;
const root = () => document.querySelector('[data-canvas-root]') as HTMLElement;
const byId = (id: string) => current.modules.find((m) => m.id === id)!;

function drag(target: Element, from: { x: number; y: number }, to: { x: number; y: number }, release = true) {
  fireEvent.mouseDown(target, { button: 0, clientX: from.x, clientY: from.y });
  fireEvent.mouseMove(window, { buttons: 1, clientX: to.x, clientY: to.y });
  if (release) fireEvent.mouseUp(window, { clientX: to.x, clientY: to.y });
}

beforeEach(() => localStorage.clear());
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe('requests across mounts', () => {
  // The App's own wiring, as in the root component: requests, panels, the canvas state and its ledger.
  let run: (kind: CanvasCommandKind) => void;
  let frames: () => number;
  function AppLike({ publish }: { publish: boolean }) {
    const { canvas, requests, persistence } = useTestPublishCanvas();
    run = requests.runCanvasCommand;
    frames = () => persistence.workspace.frames.length;
    return publish ? canvas.board : null;
  }

  it('acts on a command given while the board was away once, at the next mount, and never again', async () => {
    const view = render(
      <StrictMode>
        <AppLike publish={false} />
      </StrictMode>,
    );
    expect(frames()).toBe(1);
    act(() => run('new-frame'));
    expect(frames()).toBe(1);
    view.rerender(
      <StrictMode>
        <AppLike publish />
      </StrictMode>,
    );
    // The board's script loads at its first draw (its first load in a run transforms its modules: seconds).
    await waitFor(() => expect(frames()).toBe(2), { timeout: 20_000 });
    for (const publish of [false, true, false, true]) {
      view.rerender(
        <StrictMode>
          <AppLike publish={publish} />
        </StrictMode>,
      );
    }
    expect(frames()).toBe(2);
    act(() => run('new-frame'));
    expect(frames()).toBe(3);
  });

  it('drops commands and previews met while presenting for good; a focus request still selects', () => {
    const selections: (CanvasSelection | null)[] = [];
    const frames = [{ id: 'f1', title: '一', x: 0, y: 0, w: 415, h: 737 }];
    const initial = workspaceOf({ frames, modules: [mod('a', 20, 50, { frameId: 'f1' }), mod('b', 2000, 900)] });
    const props = { initial, onSelectionChange: (s: CanvasSelection | null) => selections.push(s) };
    const later = { command: { kind: 'zoom-in', nonce: 2 }, previewRequest: { id: 'b', nonce: 100 } } as const;
    const view = render(<Harness {...props} command={{ kind: 'present', nonce: 1 }} />);
    expect(root().getAttribute('data-board-editing')).toBe('false');
    view.rerender(<Harness {...props} {...later} />);
    expect(current).toBe(initial);
    view.rerender(<Harness {...props} {...later} focusRequest={{ type: 'module', id: 'a', nonce: 3 }} />);
    expect(selections.at(-1)).toEqual({ type: 'module', id: 'a' });
    const focused = current.view;
    expect(focused).not.toEqual(initial.view);
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(root().getAttribute('data-board-editing')).toBe('true');
    view.rerender(<Harness {...props} {...later} focusRequest={{ type: 'module', id: 'a', nonce: 3 }} />);
    expect(current.view).toEqual(focused);
  });

  it('acts on a focus request once: selecting again needs a new nonce', () => {
    const selections: (CanvasSelection | null)[] = [];
    const ledger = createRequestLedger();
    const initial = workspaceOf({ modules: [mod('a', 0, 0), mod('b', 400, 0)] });
    const props = { initial, requestLedger: ledger, onSelectionChange: (s: CanvasSelection | null) => selections.push(s) };
    const view = render(<Harness {...props} focusRequest={{ type: 'module', id: 'a', nonce: 1 }} />);
    expect(selections).toEqual([null, { type: 'module', id: 'a' }]);
    fireEvent.mouseDown(root(), { button: 0 });
    fireEvent.mouseUp(window);
    view.unmount();
    render(<Harness {...props} focusRequest={{ type: 'module', id: 'a', nonce: 1 }} />);
    expect(selections.at(-1)).toBeNull();
  });
});

describe('selection', () => {
  it('keeps one item: a module pressed after a frame drops the frame, and the other way round', () => {
    const selections: (CanvasSelection | null)[] = [];
    const initial = firstRunWorkspace();
    render(<Harness initial={initial} onSelectionChange={(s) => selections.push(s)} />);
    fireEvent.mouseDown(frameHeader('frame-first'), { button: 0 });
    fireEvent.mouseUp(window);
    expect(selections.at(-1)).toEqual({ type: 'frame', id: 'frame-first' });
    expect(document.querySelector('[data-frame-id="frame-first"]')!.className).toContain('ring-2');
    fireEvent.mouseDown(moduleEl('m-first'), { button: 0 });
    fireEvent.mouseUp(window);
    expect(selections.at(-1)).toEqual({ type: 'module', id: 'm-first' });
    expect(document.querySelector('[data-frame-id="frame-first"]')!.className).not.toContain('ring-2');
    // Arrow keys now act on the module only.
    const frameBefore = current.frames[0];
    fireEvent.keyDown(window, { key: 'ArrowRight' });
    expect(byId('m-first').x).toBe(initial.modules[0].x + 1);
    expect(current.frames[0]).toEqual(frameBefore);
  });

  it('a press on the empty canvas clears the selection and ends inside-editing', () => {
    const selections: (CanvasSelection | null)[] = [];
    render(<Harness initial={workspaceOf({ modules: [mod('a', 0, 0)] })} onSelectionChange={(s) => selections.push(s)} />);
    fireEvent.doubleClick(moduleEl('a'));
    expect(moduleEl('a').getAttribute('data-module-mode')).toBe('inside');
    expect(document.querySelector('[data-inside-breadcrumb]')).not.toBeNull();
    fireEvent.mouseDown(root(), { button: 0 });
    fireEvent.mouseUp(window);
    expect(moduleEl('a').getAttribute('data-module-mode')).toBe('arrange');
    expect(document.querySelector('[data-inside-breadcrumb]')).toBeNull();
    expect(selections.at(-1)).toBeNull();
  });
});

describe('leaving inside-editing', () => {
  const field = () => moduleEl('a').querySelector('input') as HTMLInputElement;
  const leave: [string, () => void][] = [
    ['a press on the empty canvas', () => {
      fireEvent.mouseDown(root(), { button: 0 });
      fireEvent.mouseUp(window);
    }],
    ['Escape in the module', () => fireEvent.keyDown(field(), { key: 'Escape' })],
    ['完成', () => {
      const done = screenButton('完成');
      fireEvent.mouseDown(done, { button: 0 });
      fireEvent.mouseUp(window);
      fireEvent.click(done);
    }],
  ];
  const screenButton = (label: string) => Array.from(document.querySelectorAll('button')).find((b) => b.textContent === label)!;

  it.each(leave)('by %s takes the focus out of the module: the board\'s keys act on the board', (_way, way) => {
    render(
      <Harness
        initial={workspaceOf({ modules: [mod('a', 0, 0), mod('b', 400, 0)] })}
        renderModule={(module) => <input aria-label={module.id} defaultValue="# A" />}
      />,
    );
    fireEvent.doubleClick(moduleEl('a'));
    act(() => field().focus());
    expect(document.activeElement).toBe(field());
    way();
    expect(moduleEl('a').getAttribute('data-module-mode')).toBe('arrange');
    expect(moduleEl('a').contains(document.activeElement)).toBe(false);
    expect(document.activeElement).toBe(root());
    // A plain press selects; Delete, sent where the focus now is, removes the module.
    fireEvent.mouseDown(moduleEl('a'), { button: 0, clientX: 10, clientY: 10 });
    fireEvent.mouseUp(window);
    fireEvent.keyDown(document.activeElement!, { key: 'Delete' });
    expect(current.modules.map((m) => m.id)).toEqual(['b']);
  });

  it('leaves a focus outside the board where it is', () => {
    render(
      <>
        <input aria-label="outside" />
        <Harness initial={workspaceOf({ modules: [mod('a', 0, 0)] })} />
      </>,
    );
    fireEvent.doubleClick(moduleEl('a'));
    const outside = document.querySelector('input[aria-label="outside"]') as HTMLInputElement;
    act(() => outside.focus());
    fireEvent.keyDown(outside, { key: 'Escape' });
    expect(moduleEl('a').getAttribute('data-module-mode')).toBe('arrange');
    expect(document.activeElement).toBe(outside);
  });
});

describe('pointer', () => {
  it.each([
    [2, 100, 50],
    [0.5, 100, 200],
    [1, -30, -30],
  ])('at scale %s a drag of %s screen px moves the module %s world px', (scale, screen, world) => {
    render(<Harness initial={workspaceOf({ modules: [mod('a', 0, 0)], view: { x: 0, y: 0, scale } })} />);
    drag(moduleEl('a'), { x: 10, y: 10 }, { x: 10 + screen, y: 10 });
    expect(byId('a').x).toBe(world);
  });

  it.each([0.5, 1, 2])('a pan of 100 px moves the camera 100 px at scale %s', (scale) => {
    render(<Harness initial={workspaceOf({ modules: [mod('a', 0, 0)], view: { x: 5, y: 7, scale } })} />);
    drag(root(), { x: 600, y: 600 }, { x: 700, y: 650 });
    expect(current.view).toEqual({ x: 105, y: 57, scale });
  });

  it('snaps within 8 px of a left edge, shows the guide while dragging and clears it on release', () => {
    render(<Harness initial={workspaceOf({ modules: [mod('a', 0, 0), mod('b', 300, 400)] })} />);
    drag(moduleEl('b'), { x: 310, y: 410 }, { x: 310 - 294, y: 410 }, false);
    expect(byId('b').x).toBe(0);
    expect(document.querySelector('[data-guide="x"]')).not.toBeNull();
    fireEvent.mouseUp(window);
    expect(document.querySelector('[data-guide="x"]')).toBeNull();
  });

  it('a drop on two overlapping frames joins the later one; outside every frame the module leaves its frame', () => {
    const frames = [
      { id: 'f1', title: '一', x: 0, y: 0, w: 600, h: 600 },
      { id: 'f2', title: '二', x: 200, y: 200, w: 600, h: 600 },
    ];
    render(<Harness initial={workspaceOf({ frames, modules: [mod('a', 1000, 1000)] })} />);
    drag(moduleEl('a'), { x: 1010, y: 1010 }, { x: 310, y: 310 });
    expect(byId('a').frameId).toBe('f2');
    drag(moduleEl('a'), { x: 310, y: 310 }, { x: 1310, y: 1310 });
    expect(byId('a').frameId).toBeUndefined();
  });

  it('a click, even with a 2 px shake, keeps every frame membership; only a drag reassigns it', () => {
    const frames = [{ id: 'f1', title: '一', x: 0, y: 0, w: 600, h: 600 }];
    // a lies in the frame but was taken out of it; b belongs to it from outside.
    const initial = workspaceOf({ frames, modules: [mod('a', 100, 100), mod('b', 1000, 1000, { frameId: 'f1' })] });
    render(<Harness initial={initial} />);
    const click = (id: string, shake: number) => {
      const m = byId(id);
      fireEvent.mouseDown(moduleEl(id), { button: 0, clientX: m.x + 10, clientY: m.y + 10 });
      fireEvent.mouseMove(window, { buttons: 1, clientX: m.x + 10 + shake, clientY: m.y + 10 - shake });
      fireEvent.mouseUp(window, { clientX: m.x + 10 + shake, clientY: m.y + 10 - shake });
    };
    for (const shake of [0, 2]) {
      click('a', shake);
      click('b', shake);
    }
    expect(byId('a')).toMatchObject({ x: 100, y: 100 });
    expect(byId('a').frameId).toBeUndefined();
    expect(byId('b')).toMatchObject({ x: 1000, y: 1000, frameId: 'f1' });
    // 3 px is a drag: the module moves and its centre decides.
    drag(moduleEl('a'), { x: 110, y: 110 }, { x: 113, y: 110 });
    expect(byId('a')).toMatchObject({ x: 103, frameId: 'f1' });
    drag(moduleEl('b'), { x: 1010, y: 1010 }, { x: 1110, y: 1010 });
    expect(byId('b').frameId).toBeUndefined();
  });

  it('a right press selects a module as it selects a frame, and changes nothing else', () => {
    const selections: (CanvasSelection | null)[] = [];
    const initial = firstRunWorkspace();
    render(<Harness initial={initial} onSelectionChange={(s) => selections.push(s)} />);
    fireEvent.mouseDown(frameHeader('frame-first'), { button: 2 });
    expect(selections.at(-1)).toEqual({ type: 'frame', id: 'frame-first' });
    fireEvent.mouseDown(moduleEl('m-first'), { button: 2 });
    expect(selections.at(-1)).toEqual({ type: 'module', id: 'm-first' });
    expect(current).toBe(initial);
  });

  it('a move with no button pressed ends the drag as a release does: guides and link cleared, frame recomputed', () => {
    const frames = [{ id: 'f1', title: '一', x: 0, y: 0, w: 600, h: 600 }];
    render(<Harness initial={workspaceOf({ frames, modules: [mod('a', 1000, 1000), mod('b', 1000, 0)] })} />);
    drag(moduleEl('a'), { x: 1010, y: 1010 }, { x: 110, y: 110 }, false);
    expect(byId('a').frameId).toBeUndefined();
    fireEvent.mouseMove(window, { buttons: 0, clientX: 500, clientY: 500 });
    expect(byId('a').frameId).toBe('f1');
    expect(document.querySelector('[data-guide]')).toBeNull();
    // The interaction is over: further moves change nothing.
    const after = current;
    fireEvent.mouseMove(window, { buttons: 1, clientX: 900, clientY: 900 });
    expect(current).toBe(after);
  });

  it('a locked module gives the notice, is selected and stays; Delete then removes it', () => {
    const notices: string[] = [];
    const selections: (CanvasSelection | null)[] = [];
    render(
      <Harness
        initial={workspaceOf({ modules: [mod('a', 0, 0, { locked: true, title: '封面' })] })}
        onNotice={(t) => notices.push(t)}
        onSelectionChange={(s) => selections.push(s)}
      />,
    );
    expect(moduleEl('a').querySelector('[data-module-resize]')).toBeNull();
    drag(moduleEl('a'), { x: 10, y: 10 }, { x: 110, y: 110 });
    expect(byId('a')).toMatchObject({ x: 0, y: 0 });
    expect(notices).toEqual(['「封面」已锁定：拖动与改大小都停用，浮条上点「解锁」恢复']);
    expect(selections.at(-1)).toEqual({ type: 'module', id: 'a' });
    fireEvent.keyDown(window, { key: 'Delete' });
    expect(current.modules).toEqual([]);
  });

  it('Space held: a drag over a module pans and selects nothing', () => {
    const selections: (CanvasSelection | null)[] = [];
    render(<Harness initial={workspaceOf({ modules: [mod('a', 0, 0)] })} onSelectionChange={(s) => selections.push(s)} />);
    fireEvent.keyDown(window, { key: ' ', code: 'Space' });
    expect(root().style.cursor).toBe('grab');
    drag(moduleEl('a'), { x: 10, y: 10 }, { x: 60, y: 30 });
    expect(byId('a')).toMatchObject({ x: 0, y: 0 });
    expect(current.view).toMatchObject({ x: 50, y: 20 });
    expect(selections.filter((s) => s !== null)).toEqual([]);
    fireEvent.keyUp(window, { key: ' ', code: 'Space' });
    drag(moduleEl('a'), { x: 10, y: 10 }, { x: 60, y: 30 });
    expect(byId('a')).toMatchObject({ x: 50, y: 20 });
  });

  it('a pending link ends in one edge "关联" on the next module and starts no drag; the pair is not linked twice', () => {
    let sent = workspaceOf({ modules: [mod('a', 0, 0), mod('b', 400, 0), mod('c', 800, 0)] });
    const board = new BoardController();
    const sync = () => board.sync({ workspace: sent, onChange: (w) => (sent = w), renderModule: () => null }, { current: null }, () => {});
    const press = { clientX: 0, clientY: 0, button: 0, preventDefault: () => {}, stopPropagation: () => {} };
    sync();
    board.links.toggleLink('a');
    board.pointer.startModuleDrag(press, 'c');
    expect(sent.edges).toEqual([{ from: 'a', to: 'c', label: '关联' }]);
    expect(board.state.linking).toBeNull();
    expect(board.state.interaction).toBe('none');
    sync();
    board.links.toggleLink('c');
    board.pointer.startModuleDrag(press, 'a');
    expect(sent.edges).toHaveLength(1);
    expect(board.state.selection).toBeNull();
  });
});

describe('keys', () => {
  function setup(parts: Partial<Workspace> = {}) {
    const initial = workspaceOf({ modules: [mod('a', 100, 100)], view: { x: 0, y: 0, scale: 1 }, ...parts });
    render(
      <>
        <input aria-label="field" />
        <Harness initial={initial} />
      </>,
    );
    const field = document.querySelector('input')!;
    return { initial, field };
  }

  it.each([
    ['f in a text field types f', 'field', { key: 'f' }, false, (ws: Workspace, before: Workspace) => expect(ws.view).toEqual(before.view)],
    ['Ctrl+= in a text field zooms', 'field', { key: '=', ctrlKey: true }, true, (ws: Workspace) => expect(ws.view.scale).toBeCloseTo(1.15)],
    ['Ctrl+0 resets the scale', 'window', { key: '0', ctrlKey: true }, true, (ws: Workspace) => expect(ws.view.scale).toBe(1)],
    ['an arrow in a text field keeps the caret', 'field', { key: 'ArrowLeft' }, false, (ws: Workspace) => expect(ws.modules[0].x).toBe(100)],
    ['Shift+arrow nudges 10 px', 'window', { key: 'ArrowDown', shiftKey: true }, true, (ws: Workspace) => expect(ws.modules[0].y).toBe(110)],
    ['0 sets 100 %', 'window', { key: '0' }, true, (ws: Workspace) => expect(ws.view.scale).toBe(1)],
    ['q does nothing', 'window', { key: 'q' }, false, (ws: Workspace, before: Workspace) => expect(ws).toBe(before)],
  ] as const)('%s', (_name, where, init, prevented, check) => {
    const { field } = setup();
    // The module is selected for the arrow cases.
    fireEvent.mouseDown(moduleEl('a'), { button: 0 });
    fireEvent.mouseUp(window);
    const before = current;
    const target = where === 'field' ? field : document.body;
    const event = new KeyboardEvent('keydown', { bubbles: true, cancelable: true, ...init });
    act(() => {
      target.dispatchEvent(event);
    });
    expect(event.defaultPrevented).toBe(prevented);
    check(current, before);
  });

  it('f fits; repeats and Space held are ignored; an overlay silences the editing keys', () => {
    const initial = workspaceOf({ modules: [mod('a', 3000, 3000)], view: { x: 0, y: 0, scale: 1 } });
    const view = render(<Harness initial={initial} hotkeysEnabled={false} />);
    fireEvent.keyDown(window, { key: 'f' });
    fireEvent.keyDown(window, { key: 'Delete' });
    expect(current).toBe(initial);
    view.rerender(<Harness initial={initial} hotkeysEnabled />);
    fireEvent.keyDown(window, { key: 'f', repeat: true });
    expect(current).toBe(initial);
    fireEvent.keyDown(window, { key: 'f' });
    expect(current.view).not.toEqual(initial.view);
  });

  it('while a module is edited inside, Delete removes nothing and Escape in a text field ends the editing', () => {
    setup();
    fireEvent.doubleClick(moduleEl('a'));
    expect(moduleEl('a').getAttribute('data-module-mode')).toBe('inside');
    fireEvent.keyDown(window, { key: 'Delete' });
    fireEvent.keyDown(window, { key: 'Backspace' });
    expect(current.modules).toHaveLength(1);
    const escape = new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true });
    const bubbled = vi.fn();
    window.addEventListener('keydown', bubbled);
    act(() => {
      document.querySelector('input')!.dispatchEvent(escape);
    });
    window.removeEventListener('keydown', bubbled);
    expect(escape.defaultPrevented).toBe(true);
    expect(bubbled).not.toHaveBeenCalled();
    expect(moduleEl('a').getAttribute('data-module-mode')).toBe('arrange');
  });

  it('Escape in zen asks the App to leave zen', () => {
    const onToggleZen = vi.fn();
    render(<Harness initial={workspaceOf({})} zen onToggleZen={onToggleZen} />);
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(onToggleZen).toHaveBeenCalledTimes(1);
  });
});

describe('wheel', () => {
  it('zooms one step about the pointer and pans on a sideways swipe', () => {
    render(<Harness initial={workspaceOf({ modules: [mod('a', 0, 0)], view: { x: 0, y: 0, scale: 1 } })} />);
    fireEvent.wheel(root(), { deltaY: -400, clientX: 100, clientY: 100 });
    expect(current.view.scale).toBeCloseTo(1.15);
    // The world point under the pointer stays there.
    expect((100 - current.view.x) / current.view.scale).toBeCloseTo(100);
    const before = current.view;
    fireEvent.wheel(root(), { deltaX: 30, deltaY: 2, clientX: 100, clientY: 100 });
    expect(current.view).toEqual({ x: before.x - 30, y: before.y - 2, scale: before.scale });
  });

  it('a scrollable text inside a module scrolls to its end before the board zooms', () => {
    render(
      <Harness
        initial={workspaceOf({ modules: [mod('a', 0, 0)] })}
        renderModule={() => (
          <div data-scroller="" style={{ overflowY: 'auto' }}>
            text
          </div>
        )}
      />,
    );
    const scroller = document.querySelector('[data-scroller]') as HTMLElement;
    Object.defineProperty(scroller, 'scrollHeight', { value: 500 });
    Object.defineProperty(scroller, 'clientHeight', { value: 100 });
    scroller.scrollTop = 200;
    const middle = new WheelEvent('wheel', { deltaY: 50, bubbles: true, cancelable: true });
    act(() => {
      scroller.dispatchEvent(middle);
    });
    expect(middle.defaultPrevented).toBe(false);
    expect(current.view.scale).toBe(1);
    scroller.scrollTop = 400;
    const atEnd = new WheelEvent('wheel', { deltaY: 50, bubbles: true, cancelable: true });
    act(() => {
      scroller.dispatchEvent(atEnd);
    });
    expect(atEnd.defaultPrevented).toBe(true);
    expect(current.view.scale).toBeLessThan(1);
  });
});

describe('views', () => {
  it('draws both modules of a repeated id without key clashes, and a drag moves the records with it', () => {
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    render(<Harness initial={workspaceOf({ modules: [mod('a', 0, 0), mod('a', 500, 0, { title: 'second' })] })} />);
    expect(document.querySelectorAll('[data-module-id="a"]')).toHaveLength(2);
    expect(errors).not.toHaveBeenCalled();
    drag(moduleEl('a', 0), { x: 10, y: 10 }, { x: 40, y: 10 });
    expect(current.modules).toHaveLength(2);
    expect(current.modules.map((m) => m.title)).toEqual(['a', 'second']);
    expect(document.querySelectorAll('[data-module-id="a"]')).toHaveLength(2);
    expect(errors).not.toHaveBeenCalled();
    errors.mockRestore();
  });

  it('counts a collapsed frame\'s modules, hides them, and labels the frames by state', () => {
    const frames = [
      { id: 'f1', title: '一', x: 0, y: 0, w: 415, h: 737, collapsed: true },
      { id: 'f2', title: '二', x: 600, y: 0, w: 415, h: 737 },
    ];
    render(<Harness initial={workspaceOf({ frames, modules: [mod('a', 20, 50, { frameId: 'f1' })] })} />);
    const f1 = document.querySelector('[data-frame-id="f1"]') as HTMLElement;
    expect(f1.style.height).toBe('30px');
    expect(f1.textContent).toContain('1 项 · 已折叠');
    expect(f1.querySelector('[data-frame-resize]')).toBeNull();
    expect(document.querySelector('[data-frame-id="f2"]')!.textContent).toContain('375×667');
    expect(document.querySelector('[data-frame-id="f2"]')!.textContent).toContain('0 项 · 拖模块进');
    expect(moduleEl('a')).toBeUndefined();
  });

  it('a pan leaves every module and frame element untouched', async () => {
    const frames = [{ id: 'f1', title: '一', x: 0, y: 0, w: 415, h: 737 }];
    render(<Harness initial={workspaceOf({ frames, modules: [mod('a', 20, 50, { frameId: 'f1' }), mod('b', 600, 0)] })} />);
    fireEvent.mouseDown(root(), { button: 0, clientX: 900, clientY: 900 });
    fireEvent.mouseMove(window, { buttons: 1, clientX: 901, clientY: 900 });
    const changed = new Set<Element>();
    const observer = new MutationObserver((records) => records.forEach((r) => changed.add(r.target as Element)));
    observer.observe(root(), { subtree: true, attributes: true, childList: true, characterData: true });
    for (let i = 2; i < 20; i++) fireEvent.mouseMove(window, { buttons: 1, clientX: 900 + i * 5, clientY: 900 - i });
    await Promise.resolve();
    observer.disconnect();
    const world = document.querySelector('[data-canvas-world]') as HTMLElement;
    // A layer of its own while the camera moves; a module drag (below) repaints less without one.
    expect(world.style.willChange).toBe('transform');
    fireEvent.mouseUp(window);
    // The minimap's view rectangle follows the pan; the world's elements stay.
    expect([...changed].every((el) => el === world || el === root() || el.closest('[data-minimap]') !== null)).toBe(true);
    expect(changed.has(world!)).toBe(true);
  });
});

describe('module views kept between renders', () => {
  const body = (module: CanvasModule) => <span data-body={module.id}>{module.title}</span>;
  const selected = (id: string) => moduleEl(id).className.includes('ring-accent/30');

  it('a drag changes only the moved module in the page, and the kept views still follow selection and mode', async () => {
    render(<Harness initial={workspaceOf({ modules: [mod('a', 0, 0), mod('b', 400, 0), mod('c', 800, 0)] })} renderModule={body} />);
    const changed = new Set<Element>();
    const observer = new MutationObserver((records) => records.forEach((r) => changed.add(r.target as Element)));
    fireEvent.mouseDown(moduleEl('a'), { button: 0, clientX: 10, clientY: 10 });
    observer.observe(root(), { subtree: true, attributes: true, childList: true, characterData: true });
    for (let i = 1; i < 10; i++) fireEvent.mouseMove(window, { buttons: 1, clientX: 10 + i * 7, clientY: 10 + i });
    await Promise.resolve();
    observer.disconnect();
    expect((document.querySelector('[data-canvas-world]') as HTMLElement).style.willChange).toBe('');
    fireEvent.mouseUp(window);
    expect(byId('a').x).toBe(63);
    const inModules = [...changed].map((el) => el.closest('[data-module-id]')).filter((el) => el !== null);
    expect(inModules.length).toBeGreaterThan(0);
    expect(inModules.filter((el) => el !== moduleEl('a'))).toEqual([]);
    expect(selected('a')).toBe(true);

    fireEvent.mouseDown(moduleEl('b'), { button: 0, clientX: 410, clientY: 10 });
    fireEvent.mouseUp(window);
    expect([selected('a'), selected('b'), selected('c')]).toEqual([false, true, false]);
    fireEvent.doubleClick(moduleEl('c'));
    expect(['a', 'b', 'c'].map((id) => moduleEl(id).getAttribute('data-module-mode'))).toEqual(['frozen', 'frozen', 'inside']);
  });
});

describe('a drag on a board of many modules', () => {
  it('mounts no view again, leaves the minimap as the drag found it until the release, and keeps each view stacked by its z', async () => {
    // Three groups of views and more; the dragged one stands in the middle of the list.
    const modules = Array.from({ length: 70 }, (_, i) => mod(`m${i}`, (i % 10) * 250, Math.floor(i / 10) * 200, { z: 70 - i }));
    render(<Harness initial={workspaceOf({ modules })} />);
    const before = modules.map((m) => moduleEl(m.id));
    const minimapRect = () => document.querySelector('[data-minimap-module="m35"]')!.getAttribute('x');
    const shownAt = minimapRect();
    const changed = new Set<Element>();
    const observer = new MutationObserver((records) => records.forEach((r) => changed.add(r.target as Element)));
    observer.observe(root(), { subtree: true, attributes: true, childList: true, characterData: true });
    fireEvent.mouseDown(moduleEl('m35'), { button: 0, clientX: 10, clientY: 10 });
    for (let i = 1; i < 8; i++) fireEvent.mouseMove(window, { buttons: 1, clientX: 10 + i * 20, clientY: 10 });
    await Promise.resolve();
    expect(byId('m35').x).toBe(1250 + 140);
    // The view's own rectangle aside (jsdom gives the board no size, so its first renders differ).
    expect([...changed].filter((el) => el.closest('[data-minimap]') && !el.hasAttribute('data-minimap-view'))).toEqual([]);
    expect(minimapRect()).toBe(shownAt);
    fireEvent.mouseUp(window);
    observer.disconnect();
    expect(minimapRect()).not.toBe(shownAt);
    expect(modules.map((m) => moduleEl(m.id))).toEqual(before);
    // Brought to the front by the press: the highest z of the board, in its own place among the views.
    expect(moduleEl('m35').style.zIndex).toBe('71');
    expect([...document.querySelectorAll('[data-module-id]')].map((el) => el.getAttribute('data-module-id'))).toEqual(modules.map((m) => m.id));
  });
});

describe('versions and frames from the board', () => {
  function controller(props: Partial<WorkspaceCanvasProps>, ws = workspaceOf({})) {
    const board = new BoardController();
    const sent: Workspace[] = [];
    const el = document.createElement('div');
    el.getBoundingClientRect = () => ({ left: 0, top: 0, width: 1000, height: 800, right: 1000, bottom: 800, x: 0, y: 0, toJSON: () => ({}) });
    board.sync({ workspace: ws, onChange: (w) => sent.push(w), renderModule: () => null, ...props }, { current: el }, () => {});
    return { board, sent };
  }

  it('saves a version only when someone takes the new list, and says so only then', () => {
    const notices: string[] = [];
    const { board } = controller({ onNotice: (t) => notices.push(t) });
    saveCanvasVersion(board, '');
    expect(notices).toEqual([]);
    const lists: CanvasVersion[][] = [];
    const withReceiver = controller({ onNotice: (t) => notices.push(t), onVersionsChange: (l) => lists.push(l) });
    saveCanvasVersion(withReceiver.board, '初稿');
    expect(lists).toHaveLength(1);
    expect(notices).toEqual(['已存版本「初稿」']);
  });

  it('refuses the 41st version with its notice', () => {
    const notices: string[] = [];
    const versions = Array.from({ length: maxVersions }, (_, i) => ({ id: `ver-${i}` }) as unknown as CanvasVersion);
    const onVersionsChange = vi.fn();
    const { board } = controller({ versions, onVersionsChange, onNotice: (t) => notices.push(t) });
    saveCanvasVersion(board, '');
    expect(onVersionsChange).not.toHaveBeenCalled();
    expect(notices).toEqual(['版本已存满 40 版，先删一版再存']);
  });

  it.each([
    ['a frame far larger than the view', { x: 0, y: 0, w: 40000, h: 30000 }, (s: number) => expect(s).toBeCloseTo(0.1)],
    ['a wide frame', { x: 0, y: 0, w: 4000, h: 300 }, (s: number) => expect(s).toBeCloseTo(872 / 4000)],
    ['a small module', { x: 0, y: 0, w: 100, h: 100 }, (s: number) => expect(s).toBe(1)],
  ])('zoom to selection of %s', (_name, box, check) => {
    const { board, sent } = controller({});
    board.camera.zoomToSelection(box, 'x');
    const camera = sent.at(-1)!.view;
    check(camera.scale);
    expect(camera.scale).toBeGreaterThanOrEqual(0.1);
    // Centred in the 1000 × 800 view.
    expect(camera.x + (box.w / 2) * camera.scale).toBeCloseTo(500);
    expect(camera.y + (box.h / 2) * camera.scale).toBeCloseTo(400);
  });

  it('remembers the scale before the latest change of scale', () => {
    const { board } = controller({});
    board.camera.noteEditingScale(1);
    expect(board.state.lastScale).toBeNull();
    board.camera.noteEditingScale(1.5);
    board.camera.noteEditingScale(1.5);
    expect(board.state.lastScale).toBe(1);
  });

  it('the preview centres the module, fits it 260 ms later at most 100 %, and a newer one cancels the pending step', () => {
    vi.useFakeTimers();
    const ws = workspaceOf({ modules: [mod('a', 0, 0, { w: 4000, h: 400 }), mod('b', 5000, 0)] });
    const { board, sent } = controller({}, ws);
    board.camera.preview('a');
    expect(board.state.focusModuleId).toBe('a');
    expect(sent.at(-1)!.view.scale).toBe(1);
    vi.advanceTimersByTime(260);
    expect(sent.at(-1)!.view.scale).toBeCloseTo(872 / 4000);
    vi.advanceTimersByTime(1600);
    expect(board.state.focusModuleId).toBeNull();
    const count = sent.length;
    board.camera.preview('a');
    board.camera.preview('b');
    vi.advanceTimersByTime(260);
    // One centring each, and one fit: for b only.
    expect(sent.length).toBe(count + 3);
    expect(sent.at(-1)!.view.x).toBeCloseTo(500 - 5100);
  });
});
