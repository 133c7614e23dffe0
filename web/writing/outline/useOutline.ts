// The outline as a value that may trail the text: fast typing never waits
// for it, and an entry's offset may trail the text for a moment and is used as
// it stands. A short text's outline is worked out from a deferred copy of the
// text; a long one's only after a pause in typing, since working it out reads
// the whole text, and its rows' offsets change with every keystroke above them.
import { useDeferredValue, useEffect, useMemo, useState } from 'react';
import { longPauseMs, shortDocument } from '../previewRender';
import { extractOutline, type OutlineEntry } from './outline';

export function useOutline(text: string): OutlineEntry[] {
  const deferred = useDeferredValue(text);
  const long = text.length > shortDocument;
  // A long text's outline also waits at start, so the first paint does not.
  const [paused, setPaused] = useState('');
  useEffect(() => {
    // Once the text is short the outline follows it, and the last long text is let go.
    if (!long) return void setPaused('');
    const timer = setTimeout(() => setPaused(text), longPauseMs);
    return () => clearTimeout(timer);
  }, [text, long]);
  const source = long ? paused : deferred;
  return useMemo(() => extractOutline(source), [source]);
}
