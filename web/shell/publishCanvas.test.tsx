// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, renderHook } from '@testing-library/react';
import type { ReactElement } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { parseBlocks } from '../blocks';
import type { WorkspaceCanvasProps } from '../canvas/board/index';
import { firstRunWorkspace, type Workspace } from '../canvas/model/index';
import { storageGetJson, storageKeys } from '../host/storage';
import { blankStarterStatus, startersShown } from './publishCanvas';
import { useTestPublishCanvas, type PublishTestInputs } from './testing/publishInputs';
import { viewsLoaded } from './testing/viewsLoaded';
import { welcomeDocument } from './welcome';

beforeEach(() => localStorage.clear());
afterEach(cleanup);

describe('first-run starter cards', () => {
  const moved = { ...firstRunWorkspace(), frames: [...firstRunWorkspace().frames, { id: 'frame-2', title: '二', x: 0, y: 0, w: 415, h: 737 }] };
  it.each([
    ['untouched', false, `\n${welcomeDocument}  \n`, firstRunWorkspace(), true],
    ['a card was used', true, welcomeDocument, firstRunWorkspace(), false],
    ['the text was edited', false, `${welcomeDocument}!`, firstRunWorkspace(), false],
    ['the layout gained a frame', false, welcomeDocument, moved, false],
  ])('%s', (_name, used, doc, workspace, shown) => {
    expect(startersShown(used, doc, workspace)).toBe(shown);
  });

  it('each card marks the cards used before it acts', () => {
    const setStatus = vi.fn();
    const openDetail = vi.fn();
    const { result } = renderHook(() => useTestPublishCanvas({ doc: welcomeDocument, setStatus, openDetail }).canvas);
    expect(result.current.starters).toBeDefined();
    act(() => result.current.starters!.onBlank());
    expect(setStatus).toHaveBeenCalledWith(blankStarterStatus);
    expect(result.current.starters).toBeUndefined();
    expect(openDetail).not.toHaveBeenCalled();
  });
});

describe('the board as the App mounts it', () => {
  function Board({ overlayOpen }: { overlayOpen: boolean }) {
    return <>{useTestPublishCanvas({ overlayOpen }).canvas.board}</>;
  }

  it('rests its editing keys while an overlay is open, and stores every change', async () => {
    const view = render(<Board overlayOpen />);
    await viewsLoaded();
    // Read as any reader of the key does: a held write goes first.
    const stored = () => storageGetJson<Workspace | null>(storageKeys.velmoraWorkspace, null)!.view;
    const before = stored();
    act(() => {
      window.dispatchEvent(new KeyboardEvent('keydown', { key: '=', ctrlKey: true }));
    });
    expect(stored()).toEqual(before);
    view.rerender(<Board overlayOpen={false} />);
    act(() => {
      window.dispatchEvent(new KeyboardEvent('keydown', { key: '=', ctrlKey: true }));
    });
    expect(stored().scale).toBeCloseTo(before.scale * 1.15);
  });
});

describe('the module bodies on the board', () => {
  const text = '第一段\n\n第二段\n';
  function Board({ bodies }: { bodies: PublishTestInputs['bodies'] }) {
    return <>{useTestPublishCanvas({ doc: text, bodies: { blocks: parseBlocks(text), ...bodies } }).canvas.board}</>;
  }
  const module = () => document.querySelector('[data-module-id="m-first"]')!;
  const pressDelete = () => act(() => void window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Delete' })));

  it('the editor module holds the block editor; its Delete key acts on the block only while the module is edited inside', async () => {
    const commitDoc = vi.fn();
    const first = parseBlocks(text)[0].id;
    render(<Board bodies={{ commitDoc, canvasSelectedId: first }} />);
    await viewsLoaded();
    expect(module().textContent).toContain('第二段');
    // Arranging: the module is selected, and Delete is the board's.
    fireEvent.mouseDown(module(), { button: 0 });
    fireEvent.mouseUp(window);
    pressDelete();
    expect(commitDoc).not.toHaveBeenCalled();
    expect(module()).toBeNull();
  });

  it('inside editing hands the Delete key to the block editor, and the module stays', async () => {
    const commitDoc = vi.fn();
    const first = parseBlocks(text)[0].id;
    render(<Board bodies={{ commitDoc, canvasSelectedId: first }} />);
    await viewsLoaded();
    fireEvent.doubleClick(module());
    expect(module().getAttribute('data-module-mode')).toBe('inside');
    pressDelete();
    expect(commitDoc).toHaveBeenCalledWith('第二段\n');
    expect(module()).not.toBeNull();
  });

  it("keeps one renderer across the App's renders with new callbacks, and the latest callback answers", async () => {
    const seen: unknown[] = [];
    function Probe({ setAiPanelOpen }: { setAiPanelOpen: (open: boolean) => void }) {
      const { canvas } = useTestPublishCanvas({ bodies: { setAiPanelOpen } });
      seen.push((canvas.board as ReactElement<WorkspaceCanvasProps>).props.renderModule);
      return <>{canvas.board}</>;
    }
    const first = vi.fn();
    const second = vi.fn();
    const view = render(<Probe setAiPanelOpen={first} />);
    view.rerender(<Probe setAiPanelOpen={second} />);
    expect(new Set(seen).size).toBe(1);
    const body = (seen[0] as WorkspaceCanvasProps['renderModule'])({ id: 'ai', kind: 'ai', title: 'AI', x: 0, y: 0, w: 100, h: 100, z: 1 }, { inside: false });
    const shown = render(<>{body}</>);
    fireEvent.click(await shown.findByText('打开 AI 出图', {}, { timeout: 20_000 }));
    expect(second).toHaveBeenCalledWith(true);
    expect(first).not.toHaveBeenCalled();
  });
});

