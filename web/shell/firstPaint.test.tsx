// @vitest-environment jsdom
import { act, renderHook } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { useHeldUntilFirstPaint } from './firstPaint';

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe('useHeldUntilFirstPaint', () => {
  it('holds nothing back unless asked at mount, and a later ask changes nothing', () => {
    const { result, rerender } = renderHook(({ hold }) => useHeldUntilFirstPaint(hold), { initialProps: { hold: false } });
    expect(result.current).toBe(false);
    rerender({ hold: true });
    expect(result.current).toBe(false);
  });

  it('lets the held panes come once the first frame has been painted', () => {
    vi.useFakeTimers();
    const frames: FrameRequestCallback[] = [];
    vi.stubGlobal('requestAnimationFrame', (f: FrameRequestCallback) => frames.push(f));
    const { result } = renderHook(() => useHeldUntilFirstPaint(true));
    expect(result.current).toBe(true);
    act(() => vi.advanceTimersByTime(100));
    expect(result.current).toBe(true);
    // Still held inside the frame's own callbacks, before the paint; the task they post comes after it.
    act(() => frames.splice(0).forEach((f) => f(0)));
    expect(result.current).toBe(true);
    act(() => vi.advanceTimersByTime(1));
    expect(result.current).toBe(false);
  });

  it('lets them come in the end when no frame is painted (a hidden window)', () => {
    vi.useFakeTimers();
    vi.stubGlobal('requestAnimationFrame', () => 1);
    vi.stubGlobal('cancelAnimationFrame', () => {});
    const { result } = renderHook(() => useHeldUntilFirstPaint(true));
    act(() => vi.advanceTimersByTime(400));
    expect(result.current).toBe(true);
    act(() => vi.advanceTimersByTime(200));
    expect(result.current).toBe(false);
  });
});
