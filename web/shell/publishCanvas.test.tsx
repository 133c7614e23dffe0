// @vitest-environment jsdom
import { act, cleanup, render, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { firstRunWorkspace } from '../canvas/model/index';
import { useCanvasPersistence } from '../canvas/persistence/index';
import { useCanvasPanels, useCanvasRequests } from './canvasRequests';
import { blankStarterStatus, startersShown, usePublishCanvas, type PublishCanvasArgs } from './publishCanvas';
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
    const { result } = renderHook(() => {
      const requests = useCanvasRequests();
      const panels = useCanvasPanels();
      const args: PublishCanvasArgs = { persistence: useCanvasPersistence(), doc: welcomeDocument, requests, panels, overlayOpen: false, setStatus, openDetail, openImport: () => {} };
      return usePublishCanvas(args);
    });
    expect(result.current.starters).toBeDefined();
    act(() => result.current.starters!.onBlank());
    expect(setStatus).toHaveBeenCalledWith(blankStarterStatus);
    expect(result.current.starters).toBeUndefined();
    expect(openDetail).not.toHaveBeenCalled();
  });
});

describe('the board as the App mounts it', () => {
  function Board({ overlayOpen }: { overlayOpen: boolean }) {
    const requests = useCanvasRequests();
    const panels = useCanvasPanels();
    const canvas = usePublishCanvas({ persistence: useCanvasPersistence(), doc: '', requests, panels, overlayOpen, setStatus: () => {}, openDetail: () => {}, openImport: () => {} });
    return <>{canvas.board}</>;
  }

  it('rests its editing keys while an overlay is open, and stores every change', () => {
    const view = render(<Board overlayOpen />);
    const stored = () => JSON.parse(localStorage.getItem('velmora-workspace')!).view;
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
