// Schedules the document's conversions (preview, word count, canvas body) off
// the typing path: a change waits for a pause in typing, the conversion runs
// in a worker, and the last finished result stays until the next one is
// ready. While one conversion runs, only the latest text waits behind it.
import { useEffect, useRef, useState } from 'react';
import type { WordCount } from '../convert/renderer';
import { msSinceInput, nudgeCollector, watchInput } from './collectorNudge';
import { isPiece, pageEnd, type ConversionAnswer, type TextPiece } from './conversionWire';
import { convertDocument, type Conversion, type ConversionJob, type ConversionSettings, type PreviewPictures } from './previewConversion';
import type { PreviewPlan } from './previewPlan';

/** Below this many code units a change is converted after a short pause, and the first result at once. */
export const shortDocument = 50_000;
export const shortPauseMs = 80;
export const longPauseMs = 300;
/** A worker that has converted a text longer than this is let go once idle. */
export const retiringDocument = 1_000_000;
/** Any other worker is let go after this long with nothing to convert. */
export const idleRetireMs = 1500;
/** How long after a very long text's result gave way the collector is asked to come (see useConvertedDocument). */
export const nudgeAfterMs = 2000;

export interface Converter {
  /**
   * Starts one conversion; `done` is called once with its result. `alone`:
   * no typing is expected to follow it (the document as opened), so its worker
   * is let go as soon as nothing waits for it.
   */
  convert(job: ConversionJob, done: (result: Conversion) => void, alone?: boolean): void;
  /**
   * Drops the conversions under way, whose `done` is then never called: a
   * worker busy with them is let go, and the next conversion starts a fresh one.
   */
  abandon(): void;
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

/**
 * The worker, or the page itself where none can start (a test, an engine
 * without workers). A worker that has converted a very long text is let go once
 * nothing waits for it, and the next conversion starts a fresh one: the
 * conversion of a long text leaves hundreds of megabytes of garbage in the
 * worker's heap, which an idle worker would keep, and a worker's start costs
 * little beside such a conversion. Any other worker is let go after `idleMs`
 * with nothing to do: an idle worker never collects, so it keeps its libraries
 * and the garbage of its last conversion (about 40 MB after one of 200 KB),
 * while steady typing, a conversion every pause, keeps the same one. The
 * conversion of a document as opened lets its worker go at once: at start the
 * page's fill of that first result is under way, and a worker kept idle beside
 * it held some 40 MB of the program's memory at its peak.
 */
export function createConverter(start: () => Worker | null = startWorker, idleMs: number = idleRetireMs): Converter {
  let worker: Worker | null = null;
  // The texts that crossed to and from this worker (a new worker starts with none).
  let wire = pageEnd();
  // A worker failed once: everything runs on the page from then on.
  let failed = false;
  let disposed = false;
  let nextId = 1;
  let retire = false;
  let idle: ReturnType<typeof setTimeout> | null = null;
  const awake = () => {
    if (idle !== null) clearTimeout(idle);
    idle = null;
  };
  const waiting = new Map<number, { job: ConversionJob; done: (result: Conversion) => void }>();
  const onPageTimers = new Set<ReturnType<typeof setTimeout>>();
  const onPage = (job: ConversionJob, done: (result: Conversion) => void) => {
    const timer = setTimeout(() => {
      onPageTimers.delete(timer);
      done(convertDocument(job));
    }, 0);
    onPageTimers.add(timer);
  };
  const dropOnPage = () => {
    for (const timer of onPageTimers) clearTimeout(timer);
    onPageTimers.clear();
  };
  const stop = () => {
    awake();
    worker?.terminate();
    worker = null;
    wire = pageEnd();
    retire = false;
  };
  const running = (): Worker | null => {
    if (worker || failed || disposed) return worker;
    const made = start();
    if (!made) {
      failed = true;
      return null;
    }
    made.onmessage = (event: MessageEvent<ConversionAnswer | TextPiece>) => {
      if (isPiece(event.data)) return wire.piece(event.data);
      const { id, result } = wire.answer(event.data);
      const entry = waiting.get(id);
      waiting.delete(id);
      if (waiting.size === 0) {
        if (retire) stop();
        else idle = setTimeout(stop, idleMs);
      }
      entry?.done(result);
    };
    made.onerror = () => {
      // A worker that fails stays failed: what waited for it runs on the page.
      const left = [...waiting.values()];
      waiting.clear();
      stop();
      failed = true;
      for (const { job, done } of left) onPage(job, done);
    };
    worker = made;
    return made;
  };
  return {
    convert(job, done, alone = false) {
      awake();
      const w = running();
      if (!w) {
        onPage(job, done);
        return;
      }
      if (alone || job.doc.length > retiringDocument) retire = true;
      const id = nextId++;
      waiting.set(id, { job, done });
      w.postMessage(wire.request(id, job));
    },
    abandon() {
      dropOnPage();
      if (waiting.size === 0) return;
      waiting.clear();
      stop();
    },
    dispose() {
      disposed = true;
      stop();
      waiting.clear();
      dropOnPage();
    },
  };
}

export interface ConvertedDocument {
  /** The converted HTML (pictures as written: what the exports deliver). */
  html: string;
  /** The preview's copy of it, local pictures at loadable addresses. */
  previewHtml: string;
  /** Where the preview's page cuts previewHtml; null where it cuts it itself. */
  previewPlan: PreviewPlan | null;
  /** The text the results were worked out from. */
  source: string;
  /** The platform the HTML was adapted for, and the theme its code is coloured in. */
  platformId: string;
  highlightThemeId: string | undefined;
  words: WordCount;
  /** The canvas body of the latest conversion that asked for it; empty before the first. */
  canvasHtml: string;
  /** The text that canvas body was made from; null before the first. */
  canvasSource: string | null;
  /** The platform that canvas body was filtered for; null before the first. */
  canvasPlatformId: string | null;
}

const samePictures = (a: PreviewPictures | undefined, b: PreviewPictures | undefined) =>
  (a?.folder ?? null) === (b?.folder ?? null) && (a?.assetBase ?? null) === (b?.assetBase ?? null);

const sameJob = (a: ConversionJob | null, b: ConversionJob) =>
  a !== null &&
  a.doc === b.doc &&
  a.platformId === b.platformId &&
  a.canvas === b.canvas &&
  a.highlightThemeId === b.highlightThemeId &&
  samePictures(a.pictures, b.pictures);

/**
 * The conversions of the document for the platform (with the canvas body
 * when `canvas` is set). A short document's first result is worked out at
 * once, so nothing is empty at start; later ones arrive from the converter.
 * `makeConverter` must keep its identity. `documentSerial` changes when
 * another document is shown in place of this one: a conversion of the one
 * before is then abandoned rather than finished (a 10 MB document's takes
 * its worker some 20 s and 1-2 GB, and its result would only be replaced).
 */
export function useConvertedDocument(
  doc: string,
  settings: ConversionSettings,
  makeConverter: () => Converter = createConverter,
  documentSerial = 0,
): ConvertedDocument {
  const { platformId, canvas, highlightThemeId } = settings;
  const folder = settings.pictures?.folder ?? null;
  const assetBase = settings.pictures?.assetBase ?? null;
  const jobOf = (text: string): ConversionJob => ({ doc: text, platformId, canvas, highlightThemeId, pictures: { folder, assetBase } });
  const [result, setResult] = useState<ConvertedDocument>(() => {
    if (doc.length > shortDocument) {
      return { html: '', previewHtml: '', previewPlan: null, source: '', platformId: '', highlightThemeId: undefined, words: { total: 0, cjk: 0 }, canvasHtml: '', canvasSource: null, canvasPlatformId: null };
    }
    return resultOf(jobOf(doc), convertDocument(jobOf(doc)), null);
  });
  // The job whose result is shown; none until the first result of a long document.
  const shown = useRef<ConversionJob | null>(doc.length <= shortDocument ? jobOf(doc) : null);
  const converter = useRef<Converter | null>(null);
  const running = useRef(false);
  const queued = useRef<ConversionJob | null>(null);
  const serial = useRef(documentSerial);
  const longConverted = useRef(false);
  // Whether the result shown before the present one was of a very long text.
  const longBefore = useRef(false);
  const nudge = useRef<ReturnType<typeof setTimeout> | null>(null);
  const given = useRef(doc);
  given.current = doc;

  // The result of a very long text has given way to one of a short text (the
  // document closed, or another opened): what the long one left is garbage
  // now, and the collector is asked to come for it (collectorNudge.ts) once
  // the page is at rest: asked at once, it only ran over the newest objects.
  // Not while the writer is at work (a key, a paste: the text it brings may
  // reach this hook only later), nor once a long text has come (another
  // document opened, a long paste): the collection would go over the heap
  // its conversion and fill are building, and held the page for seconds in
  // the middle of them; that text's own result asks again once it gives way.
  // Only the length is taken into the effect: the functions a render makes
  // share what any of them reads, and the conversion's effect of the render
  // that closed the document (the long result still shown) lives until the
  // next document, so reading the result here kept the closed text and its
  // HTML (some 150 MB of a 10 MB document) all that while.
  const shownLength = result.source.length;
  useEffect(() => {
    if (longBefore.current && shownLength <= shortDocument && nudge.current === null) {
      watchInput();
      const ask = () => {
        nudge.current = null;
        if (given.current.length > shortDocument) return;
        const busy = nudgeAfterMs - msSinceInput();
        if (busy > 0) nudge.current = setTimeout(ask, busy);
        else nudgeCollector();
      };
      nudge.current = setTimeout(ask, nudgeAfterMs);
    }
    longBefore.current = shownLength > retiringDocument;
  }, [shownLength]);
  useEffect(() => () => void (nudge.current !== null && clearTimeout(nudge.current)), []);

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
    if (serial.current !== documentSerial) {
      serial.current = documentSerial;
      if (running.current) {
        converter.current?.abandon();
        running.current = false;
        queued.current = null;
      }
    }
    const job = jobOf(doc);
    if (sameJob(shown.current, job)) {
      queued.current = null;
      return;
    }
    const run = (next: ConversionJob) => {
      const c = converter.current;
      if (!c) return;
      running.current = true;
      // The first long text converted is the document as opened (or pasted
      // whole), read rather than typed on at once.
      const alone = !longConverted.current && next.doc.length > shortDocument;
      longConverted.current ||= alone;
      c.convert(next, (converted) => {
        if (converter.current !== c) return;
        running.current = false;
        shown.current = next;
        setResult((previous) => resultOf(next, converted, previous));
        const waiting = queued.current;
        queued.current = null;
        if (waiting && !sameJob(next, waiting)) run(waiting);
      }, alone);
    };
    const timer = setTimeout(
      () => {
        if (running.current) queued.current = job;
        else run(job);
      },
      doc.length <= shortDocument ? shortPauseMs : longPauseMs,
    );
    return () => clearTimeout(timer);
    // jobOf reads only these.
  }, [doc, platformId, canvas, highlightThemeId, folder, assetBase, documentSerial]);

  return result;
}

// A conversion that did not ask for the canvas body keeps the one before,
// with the text that one was made from.
function resultOf(job: ConversionJob, converted: Conversion, previous: ConvertedDocument | null): ConvertedDocument {
  const canvasMade = converted.canvasHtml !== null;
  const source = job.doc;
  return {
    html: converted.html,
    previewHtml: converted.previewHtml ?? converted.html,
    previewPlan: converted.previewPlan ?? null,
    source,
    platformId: job.platformId,
    highlightThemeId: job.highlightThemeId,
    words: converted.words,
    canvasHtml: canvasMade ? converted.canvasHtml! : (previous?.canvasHtml ?? ''),
    canvasSource: canvasMade ? source : (previous?.canvasSource ?? null),
    canvasPlatformId: canvasMade ? job.platformId : (previous?.canvasPlatformId ?? null),
  };
}
