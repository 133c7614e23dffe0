// @vitest-environment jsdom
import { act, renderHook } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { useCanvasPanels, useCanvasRequests } from './canvasRequests';

describe('useCanvasRequests', () => {
  it('numbers commands and focus requests from one growing counter', () => {
    const { result } = renderHook(() => useCanvasRequests());
    act(() => result.current.runCanvasCommand('fit'));
    const first = result.current.canvasCommand;
    act(() => result.current.runCanvasCommand('fit'));
    expect([first, result.current.canvasCommand]).toEqual([
      { kind: 'fit', nonce: 1 },
      { kind: 'fit', nonce: 2 },
    ]);
    act(() => result.current.requestCanvasFocus({ type: 'frame', id: 'f1' }));
    expect(result.current.canvasFocus).toEqual({ type: 'frame', id: 'f1', nonce: 3 });
    expect(result.current.canvasNonce.current).toBe(3);
  });
});

describe('useCanvasPanels', () => {
  it.each([true, false])('zen hides the inspector and leaving it restores %s', (before) => {
    const { result } = renderHook(() => useCanvasPanels());
    act(() => result.current.setInspectorOpen(before));
    act(() => result.current.toggleZen());
    expect([result.current.zen, result.current.inspectorOpen]).toEqual([true, false]);
    act(() => result.current.toggleZen());
    expect([result.current.zen, result.current.inspectorOpen]).toEqual([false, before]);
  });
});
