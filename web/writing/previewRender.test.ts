// @vitest-environment jsdom
import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { convertForPreview } from './previewConversion';
import { createConverter, longPauseMs, shortPauseMs, usePreviewHtml, type Converter } from './previewRender';

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

// A converter whose conversions finish when the test says so.
function manualConverter() {
  const started: Array<{ doc: string; done: (html: string) => void }> = [];
  const converter: Converter = {
    convert: (doc, _platformId, done) => void started.push({ doc, done }),
    dispose: () => {},
  };
  const make = () => converter;
  return { started, make };
}

describe('usePreviewHtml', () => {
  it('shows a short document at once, then waits for a pause in typing before converting', () => {
    const c = manualConverter();
    const { result, rerender } = renderHook(({ doc }) => usePreviewHtml(doc, 'weixin', c.make), { initialProps: { doc: '# a' } });
    expect(result.current).toEqual({ html: convertForPreview('# a', 'weixin'), source: '# a' });
    rerender({ doc: '# ab' });
    act(() => vi.advanceTimersByTime(shortPauseMs - 1));
    rerender({ doc: '# abc' });
    act(() => vi.advanceTimersByTime(shortPauseMs - 1));
    expect(c.started).toEqual([]);
    act(() => vi.advanceTimersByTime(1));
    expect(c.started.map((s) => s.doc)).toEqual(['# abc']);
    act(() => c.started[0]!.done('<h1>abc</h1>'));
    expect(result.current).toEqual({ html: '<h1>abc</h1>', source: '# abc' });
  });

  it('keeps the last finished result while a conversion runs, and queues only the latest text behind it', () => {
    const c = manualConverter();
    const long = 'x'.repeat(60_000);
    const { result, rerender } = renderHook(({ doc }) => usePreviewHtml(doc, 'weixin', c.make), { initialProps: { doc: long } });
    expect(result.current.html).toBe('');
    act(() => vi.advanceTimersByTime(longPauseMs));
    expect(c.started).toHaveLength(1);
    for (const tail of ['1', '12', '123']) {
      rerender({ doc: long + tail });
      act(() => vi.advanceTimersByTime(longPauseMs));
    }
    expect(c.started).toHaveLength(1);
    act(() => c.started[0]!.done('first'));
    expect(result.current).toEqual({ html: 'first', source: long });
    expect(c.started.map((s) => s.doc)).toEqual([long, long + '123']);
    act(() => c.started[1]!.done('latest'));
    expect(result.current).toEqual({ html: 'latest', source: long + '123' });
  });

  it('converts again when the platform changes', () => {
    const c = manualConverter();
    const { rerender } = renderHook(({ id }) => usePreviewHtml('# t', id, c.make), { initialProps: { id: 'weixin' } });
    rerender({ id: 'zhihu' });
    act(() => vi.advanceTimersByTime(shortPauseMs));
    expect(c.started).toHaveLength(1);
  });

  it('converts on the page where no worker can start', () => {
    const converter = createConverter();
    const done = vi.fn();
    converter.convert('**b**', 'weixin', done);
    act(() => vi.runAllTimers());
    expect(done).toHaveBeenCalledWith(convertForPreview('**b**', 'weixin'));
    converter.dispose();
  });
});
