// @vitest-environment jsdom
// The root's first document: the welcome text, or nothing while a start file is read.
import { renderHook } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { shortDocument } from '../writing/previewRender';
import { addLocalVersion, type LocalVersion } from '../writing/versions';
import { initialDocument, useVersionsReload, versionsReadAtStart } from './appState';
import { resetDraftSession } from './drafts';
import { welcomeDocument } from './welcome';

const start = vi.hoisted(() => ({ file: null as string | null }));
vi.mock('../host/hostAdapter', async (original) => ({
  ...(await original<typeof import('../host/hostAdapter')>()),
  knownStartFile: () => start.file,
}));

describe('the first document', () => {
  afterEach(() => {
    start.file = null;
    localStorage.clear();
    resetDraftSession();
  });

  it.each([
    { what: 'without a start file, the welcome text, saved', file: null, doc: welcomeDocument },
    { what: 'while a start file is read, nothing in its place', file: '/d/started.md', doc: '' },
  ])('$what', ({ file, doc }) => {
    start.file = file;
    const first = initialDocument();
    expect(first).toMatchObject({ doc, diskText: doc, filePath: null, draftRestored: false });
  });
});

// The versions list the sidebar shows: a short start's is read with the
// initial state; a long start's (its sidebar held back from the first frame)
// once the held panes go, so the sidebar still lists them; a new path's at
// once.
describe('the versions list', () => {
  afterEach(() => localStorage.clear());
  const long = 'x'.repeat(shortDocument + 1);

  it.each([
    { what: 'a short start', doc: 'short', readAtStart: true, afterHeld: [] },
    { what: 'a long start', doc: long, readAtStart: false, afterHeld: [['older']] },
  ])('$what', ({ doc, readAtStart, afterHeld }) => {
    addLocalVersion('/d/a.md', 'older', 'a.md');
    addLocalVersion('/d/b.md', 'of b', 'b.md');
    expect(versionsReadAtStart(doc)).toBe(readAtStart);
    const reads: string[][] = [];
    const setVersions = (list: LocalVersion[] | ((l: LocalVersion[]) => LocalVersion[])) => {
      if (typeof list !== 'function') reads.push(list.map((v) => v.content));
    };
    const held = doc.length > shortDocument;
    const { rerender } = renderHook((p: { path: string; held: boolean }) => useVersionsReload(p.path, setVersions, doc, p.held), {
      initialProps: { path: '/d/a.md', held },
    });
    expect(reads).toEqual([]);
    rerender({ path: '/d/a.md', held: false });
    expect(reads).toEqual(afterHeld);
    reads.length = 0;
    rerender({ path: '/d/b.md', held: false });
    expect(reads).toEqual([['of b']]);
  });
});
