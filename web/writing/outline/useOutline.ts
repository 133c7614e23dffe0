// The outline as a low-priority value: worked out from a deferred copy of the
// text, so fast typing never waits for it; an entry's offset may trail the
// text for a moment and is used as it stands.
import { useDeferredValue, useMemo } from 'react';
import { extractOutline, type OutlineEntry } from './outline';

export function useOutline(text: string): OutlineEntry[] {
  const deferred = useDeferredValue(text);
  return useMemo(() => extractOutline(deferred), [deferred]);
}
