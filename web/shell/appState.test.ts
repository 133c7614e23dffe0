// @vitest-environment jsdom
// The root's first document: the welcome text, or nothing while a start file is read.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { initialDocument } from './appState';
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
