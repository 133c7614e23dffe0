// The outline as a value that may trail the text: fast typing never waits
// for it, and an entry's offset may trail the text for a moment and is used as
// it stands. A short text's outline is worked out from a deferred copy of the
// text; a long one's only after a pause in typing, since working it out reads
// the whole text, and its rows' offsets change with every keystroke above them.
// A long text's is also read in slices with frames drawn between: after a
// pasted megabyte of headings, reading it in one go held the page for some
// 200 ms. The last outline stays until the next one is whole.
import { useDeferredValue, useEffect, useMemo, useState } from 'react';
import { nextSlice, sliceBudgetMs } from '../previewPacing';
import { longPauseMs, shortDocument } from '../previewRender';
import { extractOutline, OutlineWalk, type OutlineEntry } from './outline';

const noEntries: OutlineEntry[] = [];

// Code units read between two looks at the clock: a few milliseconds' worth at most.
const readUnits = 8192;

export function useOutline(text: string): OutlineEntry[] {
  const deferred = useDeferredValue(text);
  const long = text.length > shortDocument;
  // A long text's outline also waits at start, so the first paint does not.
  const [walked, setWalked] = useState(noEntries);
  useEffect(() => {
    // Once the text is short the outline follows it, and the last long one is let go.
    if (!long) return void setWalked(noEntries);
    let cancel = () => {};
    const timer = setTimeout(() => {
      const walk = new OutlineWalk(text);
      const slice = () => {
        const began = performance.now();
        while (!walk.advance(readUnits)) {
          if (performance.now() - began >= sliceBudgetMs) {
            cancel = nextSlice(slice, true);
            return;
          }
        }
        setWalked(walk.entries);
      };
      slice();
    }, longPauseMs);
    return () => {
      clearTimeout(timer);
      cancel();
    };
  }, [text, long]);
  const short = useMemo(() => (long ? noEntries : extractOutline(deferred)), [long, deferred]);
  return long ? walked : short;
}
