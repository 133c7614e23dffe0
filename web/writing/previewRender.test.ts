// @vitest-environment jsdom
import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { countWords } from '../convert/renderer';
import { convertDocument, type Conversion, type ConversionJob } from './previewConversion';
import { createConverter, longPauseMs, nudgeAfterMs, retiringDocument, shortPauseMs, useConvertedDocument, type Converter } from './previewRender';
import { workerEnd, type ConversionRequest } from './conversionWire';
import { nudgeCollector } from './collectorNudge';

vi.mock('./collectorNudge', async (importOriginal) => ({ ...(await importOriginal<typeof import('./collectorNudge')>()), nudgeCollector: vi.fn() }));

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

// A converter whose conversions finish when the test says so.
function manualConverter() {
  const started: Array<{ job: ConversionJob; done: (result: Conversion) => void; alone: boolean }> = [];
  let abandoned = 0;
  const converter: Converter = {
    convert: (job, done, alone = false) => void started.push({ job, done, alone }),
    abandon: () => void abandoned++,
    dispose: () => {},
  };
  const finish = (i: number, html: string, canvasHtml: string | null = null) =>
    act(() => started[i]!.done({ html, words: countWords(started[i]!.job.doc), canvasHtml }));
  return { started, make: () => converter, finish, abandoned: () => abandoned };
}

const weixin = { platformId: 'weixin', canvas: false };

// Workers that answer when the test says so.
function answeringWorkers() {
  const made: Array<{ terminated: boolean; answer: (i: number) => void }> = [];
  const start = () => {
    // Requests arrive as the worker's end of the messages takes them.
    const end = workerEnd();
    const w = {
      onmessage: null as ((e: MessageEvent) => void) | null,
      onerror: null as (() => void) | null,
      requests: [] as Array<{ id: number } & ConversionJob>,
      postMessage(r: ConversionRequest) {
        const { id, job } = end.request(r);
        this.requests.push({ id, ...job });
      },
      terminate() {
        record.terminated = true;
      },
    };
    const record = {
      terminated: false,
      answer: (i: number) => {
        const { id, doc } = w.requests[i]!;
        w.onmessage?.({ data: { id, html: String(doc.length), words: { total: 0, cjk: 0 }, canvasHtml: null } } as MessageEvent);
      },
    };
    made.push(record);
    return w as unknown as Worker;
  };
  return { made, start };
}

describe('useConvertedDocument', () => {
  it('works a short document out at once, then waits for a pause in typing', () => {
    const c = manualConverter();
    const { result, rerender } = renderHook(({ doc }) => useConvertedDocument(doc, weixin, c.make), { initialProps: { doc: '# a b' } });
    const first = convertDocument({ doc: '# a b', ...weixin });
    expect(result.current).toEqual({
      html: first.html,
      previewHtml: first.html,
      previewPlan: first.previewPlan,
      source: '# a b',
      platformId: 'weixin',
      highlightThemeId: undefined,
      words: first.words,
      canvasHtml: '',
      canvasSource: null,
      canvasPlatformId: null,
    });
    rerender({ doc: '# ab' });
    act(() => vi.advanceTimersByTime(shortPauseMs - 1));
    rerender({ doc: '# abc' });
    act(() => vi.advanceTimersByTime(shortPauseMs - 1));
    expect(c.started).toEqual([]);
    act(() => vi.advanceTimersByTime(1));
    expect(c.started.map((s) => s.job.doc)).toEqual(['# abc']);
    c.finish(0, '<h1>abc</h1>');
    expect(result.current).toMatchObject({ html: '<h1>abc</h1>', source: '# abc', words: countWords('# abc') });
  });

  it('keeps the last finished result while a conversion runs, and queues only the latest text behind it', () => {
    const c = manualConverter();
    const long = 'x'.repeat(60_000);
    const { result, rerender } = renderHook(({ doc }) => useConvertedDocument(doc, weixin, c.make), { initialProps: { doc: long } });
    expect(result.current.html).toBe('');
    act(() => vi.advanceTimersByTime(longPauseMs));
    expect(c.started).toHaveLength(1);
    for (const tail of ['1', '12', '123']) {
      rerender({ doc: long + tail });
      act(() => vi.advanceTimersByTime(longPauseMs));
    }
    expect(c.started).toHaveLength(1);
    c.finish(0, 'first');
    expect(result.current).toMatchObject({ html: 'first', source: long });
    expect(c.started.map((s) => s.job.doc)).toEqual([long, long + '123']);
    c.finish(1, 'latest');
    expect(result.current).toMatchObject({ html: 'latest', source: long + '123' });
  });

  it('asks for the worker to be let go after the first long text only (the document as opened), not while typing follows', () => {
    const c = manualConverter();
    const long = 'x'.repeat(60_000);
    // The file is read after the first frame: the hook starts with no text.
    const { rerender } = renderHook(({ doc }) => useConvertedDocument(doc, weixin, c.make), { initialProps: { doc: '' } });
    rerender({ doc: '# short' });
    act(() => vi.advanceTimersByTime(shortPauseMs));
    rerender({ doc: long });
    act(() => vi.advanceTimersByTime(longPauseMs));
    c.finish(0, 'short');
    c.finish(1, 'opened');
    for (const tail of ['a', 'ab']) {
      rerender({ doc: long + tail });
      act(() => vi.advanceTimersByTime(longPauseMs));
      c.finish(c.started.length - 1, tail);
    }
    expect(c.started.map((s) => [s.job.doc.length, s.alone])).toEqual([
      [7, false],
      [60_000, true],
      [60_001, false],
      [60_002, false],
    ]);
  });

  it('abandons the conversion of a document that another replaced, and converts the new one after its pause', () => {
    const c = manualConverter();
    const long = 'x'.repeat(60_000);
    const { result, rerender } = renderHook(({ doc, serial }) => useConvertedDocument(doc, weixin, c.make, serial), {
      initialProps: { doc: long, serial: 0 },
    });
    act(() => vi.advanceTimersByTime(longPauseMs));
    expect(c.started).toHaveLength(1);
    // Typing in the same document waits behind the conversion under way.
    rerender({ doc: long + 'a', serial: 0 });
    act(() => vi.advanceTimersByTime(longPauseMs));
    expect(c.abandoned()).toBe(0);
    // A new document: the one under way is dropped, the queued text of the old one too.
    rerender({ doc: '', serial: 1 });
    expect(c.abandoned()).toBe(1);
    act(() => vi.advanceTimersByTime(shortPauseMs));
    expect(c.started.map((s) => s.job.doc)).toEqual([long, '']);
    c.finish(1, '');
    expect(result.current).toMatchObject({ html: '', source: '' });
    // A new document with nothing under way abandons nothing.
    rerender({ doc: '# b', serial: 2 });
    expect(c.abandoned()).toBe(1);
  });

  // What the page held for a very long text is garbage once a short text's
  // result takes its place, and the collector is asked for then: not while
  // the long result still shows, not after a result of a text still long;
  // after a pause, in which the page's previous render lets the long result go.
  it.each([
    ['a very long document closed', 'x'.repeat(retiringDocument + 1), '', 1],
    ['a very long document edited', 'x'.repeat(retiringDocument + 1), 'x'.repeat(retiringDocument + 2), 0],
    ['a long document below the limit closed', 'x'.repeat(60_000), '', 0],
    ['a short document closed', '# a', '', 0],
  ])('asks the collector to come after %s only once the next result is in', (_name, first, next, nudges) => {
    vi.mocked(nudgeCollector).mockClear();
    const c = manualConverter();
    const { result, rerender } = renderHook(({ doc, serial }) => useConvertedDocument(doc, weixin, c.make, serial), {
      initialProps: { doc: first, serial: 0 },
    });
    act(() => vi.advanceTimersByTime(longPauseMs));
    if (c.started.length > 0) c.finish(0, '<p>x</p>');
    expect(result.current.source).toBe(first);
    rerender({ doc: next, serial: next === '' ? 1 : 0 });
    act(() => vi.advanceTimersByTime(longPauseMs));
    expect(nudgeCollector).not.toHaveBeenCalled();
    c.finish(c.started.length - 1, '');
    expect(result.current.source).toBe(next);
    rerender({ doc: next, serial: next === '' ? 1 : 0 });
    act(() => vi.advanceTimersByTime(nudgeAfterMs - 1));
    expect(nudgeCollector).not.toHaveBeenCalled();
    act(() => vi.advanceTimersByTime(1));
    expect(nudgeCollector).toHaveBeenCalledTimes(nudges);
  });

  it('does not ask for the collector while the writer pastes or types, nor once a long text has come, and asks when that one is closed', () => {
    vi.mocked(nudgeCollector).mockClear();
    const c = manualConverter();
    const long = 'x'.repeat(retiringDocument + 1);
    const { rerender } = renderHook(({ doc, serial }) => useConvertedDocument(doc, weixin, c.make, serial), {
      initialProps: { doc: long, serial: 0 },
    });
    act(() => vi.advanceTimersByTime(longPauseMs));
    c.finish(0, '<p>x</p>');
    rerender({ doc: '', serial: 1 });
    act(() => vi.advanceTimersByTime(shortPauseMs));
    c.finish(c.started.length - 1, '');
    // A long paste into the emptied document before the collector was asked
    // for: the paste's event first, its text only later.
    act(() => vi.advanceTimersByTime(nudgeAfterMs / 2));
    window.dispatchEvent(new Event('paste'));
    act(() => vi.advanceTimersByTime(nudgeAfterMs - 1));
    expect(nudgeCollector).not.toHaveBeenCalled();
    rerender({ doc: long + 'y', serial: 1 });
    act(() => vi.advanceTimersByTime(nudgeAfterMs));
    expect(nudgeCollector).not.toHaveBeenCalled();
    c.finish(c.started.length - 1, '<p>y</p>');
    rerender({ doc: '', serial: 2 });
    act(() => vi.advanceTimersByTime(shortPauseMs));
    c.finish(c.started.length - 1, '');
    // Keys typed into the short text put it off until they pause.
    act(() => vi.advanceTimersByTime(nudgeAfterMs - 10));
    window.dispatchEvent(new KeyboardEvent('keydown', { key: 'a' }));
    act(() => vi.advanceTimersByTime(nudgeAfterMs - 1));
    expect(nudgeCollector).not.toHaveBeenCalled();
    act(() => vi.advanceTimersByTime(1));
    expect(nudgeCollector).toHaveBeenCalledTimes(1);
  });

  it('converts again for another platform, and asks for the canvas body in publish mode and keeps it after', () => {
    const c = manualConverter();
    const { result, rerender } = renderHook(({ doc, id, canvas }) => useConvertedDocument(doc, { platformId: id, canvas }, c.make), {
      initialProps: { doc: '# t', id: 'weixin', canvas: false },
    });
    rerender({ doc: '# t', id: 'zhihu', canvas: false });
    act(() => vi.advanceTimersByTime(shortPauseMs));
    expect(c.started.map((s) => s.job)).toMatchObject([{ doc: '# t', platformId: 'zhihu', canvas: false }]);
    c.finish(0, 'z');
    rerender({ doc: '# t', id: 'zhihu', canvas: true });
    act(() => vi.advanceTimersByTime(shortPauseMs));
    c.finish(1, 'z', '<h1>t</h1>');
    expect(result.current).toMatchObject({ canvasHtml: '<h1>t</h1>', canvasSource: '# t', canvasPlatformId: 'zhihu' });
    // Back in writing mode the canvas body stays, and says which text and platform it is of.
    rerender({ doc: '# t2', id: 'weixin', canvas: false });
    act(() => vi.advanceTimersByTime(shortPauseMs));
    c.finish(2, 'w');
    expect(result.current).toMatchObject({ source: '# t2', canvasHtml: '<h1>t</h1>', canvasSource: '# t', canvasPlatformId: 'zhihu' });
  });

  it('converts code in the chosen theme and again when the theme changes', () => {
    const c = manualConverter();
    const doc = '```js\nconst a = 1;\n```';
    const { result, rerender } = renderHook(({ theme }) => useConvertedDocument(doc, { ...weixin, highlightThemeId: theme }, c.make), {
      initialProps: { theme: 'one-dark' },
    });
    // The first result, worked out at once, is in One Dark: its background, not the default's.
    expect(result.current.html).toContain('#282c34');
    expect(result.current.html).not.toContain('#f6f7f9');
    rerender({ theme: 'github-light' });
    act(() => vi.advanceTimersByTime(shortPauseMs));
    expect(c.started.map((s) => s.job.highlightThemeId)).toEqual(['github-light']);
  });

  it('gives the preview local pictures at the host\'s addresses, relative ones read against the folder, and delivers them as written', () => {
    const pictures = { folder: '/home/u/文章', assetBase: 'asset://localhost/' };
    const { result } = renderHook(() =>
      useConvertedDocument('![a](cover.png)\n\n![b](/pics/b.png)\n\n![c](https://x.test/c.png)', { ...weixin, pictures }, manualConverter().make),
    );
    expect(result.current.previewHtml).toContain(`src="asset://localhost/${encodeURIComponent('/home/u/文章/cover.png')}"`);
    expect(result.current.previewHtml).toContain(`src="asset://localhost/${encodeURIComponent('/pics/b.png')}"`);
    expect(result.current.previewHtml).toContain('src="https://x.test/c.png"');
    expect(result.current.html).toContain('src="cover.png"');
    expect(result.current.html).toContain('src="/pics/b.png"');
  });

  it('converts on the page where no worker can start', () => {
    const converter = createConverter();
    const done = vi.fn();
    const job = { doc: '**b**', platformId: 'weixin', canvas: true };
    converter.convert(job, done);
    act(() => vi.runAllTimers());
    expect(done).toHaveBeenCalledWith(convertDocument(job));
    converter.dispose();
  });

  it('lets a worker go once it has converted a very long text and nothing waits, and starts a fresh one for the next', () => {
    const { made, start } = answeringWorkers();
    const converter = createConverter(start);
    const done = vi.fn();
    const short = { doc: 'a', platformId: 'weixin', canvas: false };
    const long = { doc: 'x'.repeat(retiringDocument + 1), platformId: 'weixin', canvas: false };
    const longish = { doc: 'x'.repeat(retiringDocument), platformId: 'weixin', canvas: false };
    converter.convert(longish, done);
    made[0]!.answer(0);
    expect(made[0]!.terminated).toBe(false);
    converter.convert(long, done);
    converter.convert(short, done);
    made[0]!.answer(1);
    // The short job still waits for this worker.
    expect(made[0]!.terminated).toBe(false);
    made[0]!.answer(2);
    expect(made[0]!.terminated).toBe(true);
    expect(done.mock.calls.map(([r]) => r.html)).toEqual([String(retiringDocument), String(retiringDocument + 1), '1']);
    converter.convert(short, done);
    expect(made).toHaveLength(2);
    made[1]!.answer(0);
    expect(done).toHaveBeenLastCalledWith({ html: '1', words: { total: 0, cjk: 0 }, canvasHtml: null });
    expect(made[1]!.terminated).toBe(false);
    converter.dispose();
    expect(made[1]!.terminated).toBe(true);
  });

  it('lets a worker busy with abandoned conversions go, never calls their done, and converts the next on a fresh worker', () => {
    const { made, start } = answeringWorkers();
    const converter = createConverter(start);
    const done = vi.fn();
    const job = (doc: string) => ({ doc, platformId: 'weixin', canvas: false });
    // Nothing under way: the idle worker stays.
    converter.convert(job('a'), done);
    made[0]!.answer(0);
    converter.abandon();
    expect(made[0]!.terminated).toBe(false);
    converter.convert(job('x'.repeat(retiringDocument + 1)), done);
    converter.convert(job('y'), done);
    converter.abandon();
    expect(made[0]!.terminated).toBe(true);
    made[0]!.answer(1);
    expect(done.mock.calls.map(([r]) => r.html)).toEqual(['1']);
    converter.convert(job('bc'), done);
    expect(made).toHaveLength(2);
    made[1]!.answer(0);
    expect(done).toHaveBeenLastCalledWith({ html: '2', words: { total: 0, cjk: 0 }, canvasHtml: null });
    converter.dispose();
  });

  it('drops abandoned conversions on the page where no worker can start', () => {
    const converter = createConverter(() => null);
    const done = vi.fn();
    converter.convert({ doc: '# a', platformId: 'weixin', canvas: false }, done);
    converter.abandon();
    converter.convert({ doc: '# b', platformId: 'weixin', canvas: false }, done);
    act(() => vi.runAllTimers());
    expect(done).toHaveBeenCalledTimes(1);
    expect(done.mock.calls[0]![0].html).toContain('b');
    converter.dispose();
  });

  it('lets the worker of a conversion asked to be alone go as soon as nothing waits, and keeps the next one idle a while', () => {
    const { made, start } = answeringWorkers();
    const converter = createConverter(start, 1000);
    const done = vi.fn();
    const job = (doc: string) => ({ doc, platformId: 'weixin', canvas: false });
    converter.convert(job('opened'), done, true);
    // Typing before it answers: the worker stays for what waits.
    converter.convert(job('opened!'), done);
    made[0]!.answer(0);
    expect(made[0]!.terminated).toBe(false);
    made[0]!.answer(1);
    expect(made[0]!.terminated).toBe(true);
    converter.convert(job('typed'), done);
    made[1]!.answer(0);
    expect(made[1]!.terminated).toBe(false);
    vi.advanceTimersByTime(1000);
    expect(made[1]!.terminated).toBe(true);
    expect(done.mock.calls.map(([r]) => r.html)).toEqual(['6', '7', '5']);
    converter.dispose();
  });

  it('lets an idle worker go after a while, keeps it while conversions follow, and never while one runs', () => {
    const { made, start } = answeringWorkers();
    const converter = createConverter(start, 1000);
    const done = vi.fn();
    const job = (doc: string) => ({ doc, platformId: 'weixin', canvas: false });
    converter.convert(job('a'), done);
    made[0]!.answer(0);
    vi.advanceTimersByTime(999);
    // Typing on: the next conversion goes to the same worker, and the wait starts again after it.
    converter.convert(job('ab'), done);
    vi.advanceTimersByTime(5000);
    expect(made[0]!.terminated).toBe(false);
    made[0]!.answer(1);
    vi.advanceTimersByTime(999);
    expect(made[0]!.terminated).toBe(false);
    vi.advanceTimersByTime(1);
    expect(made[0]!.terminated).toBe(true);
    expect(done.mock.calls.map(([r]) => r.html)).toEqual(['1', '2']);
    converter.convert(job('abc'), done);
    expect(made).toHaveLength(2);
    made[1]!.answer(0);
    expect(done).toHaveBeenLastCalledWith({ html: '3', words: { total: 0, cjk: 0 }, canvasHtml: null });
    converter.dispose();
    expect(made[1]!.terminated).toBe(true);
    // Nothing is left to fire after the converter is gone.
    expect(vi.getTimerCount()).toBe(0);
  });
});
