// The root component's find: the matches of the kept query in the live text,
// the shown index, the bar's wiring, and showing the current match whenever
// the query or the step changes or the bar opens. An edit while the bar is
// open recounts and leaves the editor's selection where the writer put it.
// Leaving the bar (Escape or its close button) hands the keys back to the
// editor with the caret at the current match, so typing goes on there.
import { useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { FindBar } from '../writing/find/FindBar';
import { clampedFindIndex, nextFindIndex, previousFindIndex } from '../writing/find/findSteps';
import { findHits, type FindHit } from './contentOperations';

export interface FindInput {
  doc: string;
  /** The bar is drawn: it is open and the view shows the editor. */
  shown: boolean;
  setFindOpen: (open: boolean) => void;
  findQuery: string;
  setFindQuery: (query: string) => void;
  findIndex: number;
  setFindIndex: (index: number) => void;
  showFindMatch: (hit: FindHit) => void;
  markFindHits: (hits: readonly FindHit[]) => void;
  /** Focuses the editor with the caret at the offset (none: the editor keeps its selection). */
  returnToEditor: (offset: number | null) => void;
}

const noHits: FindHit[] = [];

/** The find bar to draw above the editor, or null while it is not shown. */
export function useFind(input: FindInput): ReactNode {
  const { doc, shown, findQuery, findIndex, setFindIndex } = input;
  // Nothing reads the matches while the bar is hidden.
  const hits = useMemo(() => (shown ? findHits(doc, findQuery) : noHits), [shown, doc, findQuery]);
  const index = clampedFindIndex(findIndex, hits.length);
  // Counts the steps, so a step that lands on the same match (one match
  // only) still selects it again.
  const [steps, setSteps] = useState(0);

  const latest = useRef({ hits, showFindMatch: input.showFindMatch, markFindHits: input.markFindHits });
  latest.current = { hits, showFindMatch: input.showFindMatch, markFindHits: input.markFindHits };
  // The marks follow the matches; a hidden bar leaves none.
  useEffect(() => latest.current.markFindHits(hits), [hits]);
  useEffect(() => {
    if (!shown || findQuery === '') return;
    const { hits: list, showFindMatch } = latest.current;
    const hit = list[clampedFindIndex(findIndex, list.length)];
    if (hit) showFindMatch(hit);
  }, [shown, findQuery, findIndex, steps]);

  if (!shown) return null;
  return (
    <FindBar
      total={hits.length}
      index={index}
      initialQuery={findQuery}
      onQuery={(text) => {
        input.setFindQuery(text);
        setFindIndex(0);
      }}
      onNext={() => {
        setFindIndex(nextFindIndex(findIndex, hits.length));
        setSteps((n) => n + 1);
      }}
      onPrev={() => {
        setFindIndex(previousFindIndex(findIndex, hits.length));
        setSteps((n) => n + 1);
      }}
      onClose={() => {
        input.setFindOpen(false);
        const hit = findQuery === '' ? undefined : hits[index];
        input.returnToEditor(hit ? hit.start : null);
      }}
    />
  );
}
