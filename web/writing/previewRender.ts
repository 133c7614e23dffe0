// Schedules the writing preview's conversion off the typing path: a change
// waits for a pause in typing, the conversion runs in a worker, and the
// preview keeps the last finished result until the next one is ready. While
// one conversion runs, only the latest text waits behind it.
import { useEffect, useRef, useState } from 'react';
import { convertForPreview, type PreviewAnswer, type PreviewRequest } from './previewConversion';

/** Below this many code units a change is converted after a short pause. */
export const shortDocument = 50_000;
export const shortPauseMs = 80;
export const longPauseMs = 300;

export interface Converter {
  /** Starts one conversion; `done` is called once with its result. */
  convert(doc: string, platformId: string, done: (html: string) => void): void;
  dispose(): void;
}

function startWorker(): Worker | null {
  try {
    if (typeof Worker === 'undefined') return null;
    return new Worker(new URL('./previewWorker.ts', import.meta.url));
  } catch {
    return null;
  }
}

/** The worker, or the page itself where none can start (a test, an engine without workers). */
export function createConverter(): Converter {
  let worker = startWorker();
  let nextId = 1;
  const waiting = new Map<number, (html: string) => void>();
  const onPage = (doc: string, platformId: string, done: (html: string) => void) =>
    setTimeout(() => done(convertForPreview(doc, platformId)), 0);
  if (worker) {
    worker.onmessage = (event: MessageEvent<PreviewAnswer>) => {
      const done = waiting.get(event.data.id);
      waiting.delete(event.data.id);
      done?.(event.data.html);
    };
    worker.onerror = () => {
      // A worker that fails stays failed: the waiting conversions run on the page.
      const failed = [...waiting.values()];
      waiting.clear();
      worker?.terminate();
      worker = null;
      for (const done of failed) done('');
    };
  }
  return {
    convert(doc, platformId, done) {
      if (!worker) {
        onPage(doc, platformId, done);
        return;
      }
      const id = nextId++;
      waiting.set(id, done);
      const request: PreviewRequest = { id, doc, platformId };
      worker.postMessage(request);
    },
    dispose() {
      worker?.terminate();
      worker = null;
      waiting.clear();
    },
  };
}

interface Job {
  doc: string;
  platformId: string;
}

export interface PreviewResult {
  html: string;
  /** The text the HTML was converted from. */
  source: string;
}

/**
 * The converted HTML of the document for the platform, with the text it was
 * converted from. The first result is worked out at once for a short
 * document, so the preview is never empty at start; every later one arrives
 * from the converter. `makeConverter` must keep its identity.
 */
export function usePreviewHtml(doc: string, platformId: string, makeConverter: () => Converter = createConverter): PreviewResult {
  const [result, setResult] = useState<PreviewResult>(() =>
    doc.length <= shortDocument ? { html: convertForPreview(doc, platformId), source: doc } : { html: '', source: '' },
  );
  // The job whose result is shown; none until the first result of a long document.
  const shown = useRef<Job | null>(doc.length <= shortDocument ? { doc, platformId } : null);
  const converter = useRef<Converter | null>(null);
  const running = useRef(false);
  const queued = useRef<Job | null>(null);

  useEffect(() => {
    converter.current = makeConverter();
    return () => {
      converter.current?.dispose();
      converter.current = null;
      running.current = false;
      queued.current = null;
    };
  }, [makeConverter]);

  useEffect(() => {
    if (shown.current && shown.current.doc === doc && shown.current.platformId === platformId) {
      queued.current = null;
      return;
    }
    const run = (job: Job) => {
      const c = converter.current;
      if (!c) return;
      running.current = true;
      c.convert(job.doc, job.platformId, (html) => {
        if (converter.current !== c) return;
        running.current = false;
        shown.current = job;
        setResult({ html, source: job.doc });
        const next = queued.current;
        queued.current = null;
        if (next && (next.doc !== job.doc || next.platformId !== job.platformId)) run(next);
      });
    };
    const timer = setTimeout(
      () => {
        const job = { doc, platformId };
        if (running.current) queued.current = job;
        else run(job);
      },
      doc.length <= shortDocument ? shortPauseMs : longPauseMs,
    );
    return () => clearTimeout(timer);
  }, [doc, platformId]);

  return result;
}
