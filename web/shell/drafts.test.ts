// @vitest-environment jsdom
import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  acknowledgeRestoredDraft,
  autosaveDelayMs,
  computeStartupChoice,
  discardRestoredDraft,
  draftKey,
  initialDocumentState,
  readDraft,
  readDraftAt,
  resetDraftSession,
  restorableDraft,
  startupChoice,
  textFingerprint,
  useAutosave,
  waitingDrafts,
  writeDraft,
  type Draft,
} from './drafts';
import { setStorageFailureListener, storageKeys } from '../host/storage';
import { limitStorage, webkitQuotaBytes } from '../host/testing/storageQuota';
import { addLocalVersion, loadLocalVersions, localVersionsKey, maxLocalVersions } from '../writing/versions';

const unsavedKey = 'velmora-draft-unsaved';
const legacyKey = storageKeys.markdownAutosaveLatest;

function put(key: string, value: unknown) {
  localStorage.setItem(key, JSON.stringify(value));
}
function draft(path: string | null, content: string, dirty = true): Draft {
  return { path, name: path ?? '未命名.md', content, savedAt: 5, dirty };
}
function recent(...paths: string[]) {
  put(
    storageKeys.markdownRecentFiles,
    paths.map((path) => ({ path, name: path, createdAt: 1, lastModifiedAt: 1, lastOpenedAt: 1 })),
  );
}

beforeEach(() => {
  localStorage.clear();
  resetDraftSession();
});
afterEach(() => {
  vi.useRealTimers();
  setStorageFailureListener(null);
});

describe('draft records', () => {
  it('keys by path, with one shared key for documents without one', () => {
    expect(draftKey('/d/a.md')).toBe('velmora-draft-/d/a.md');
    expect(draftKey(null)).toBe(unsavedKey);
    expect(draftKey('')).toBe(unsavedKey);
  });

  it.each([
    ['not dirty', draft('/a.md', 'text', false)],
    ['blank', draft('/a.md', '  \n\t ')],
    ['content not text', { ...draft('/a.md', 'x'), content: 7 }],
  ])('a draft that is %s is never restorable', (_, value) => {
    put(draftKey('/a.md'), value);
    expect(restorableDraft('/a.md')).toBeNull();
  });

  it('treats unparsable and non-object values as absent', () => {
    localStorage.setItem(draftKey('/a.md'), '{oops');
    expect(readDraft('/a.md')).toBeNull();
    put(draftKey('/a.md'), ['content']);
    expect(readDraft('/a.md')).toBeNull();
  });

  it('writes unsaved text, and removes the draft of text that is saved instead of writing it again', () => {
    expect(writeDraft('/d/a.md', 'typed', 'on disk', 42)).toBe('written');
    expect(readDraft('/d/a.md')).toEqual({
      path: '/d/a.md',
      name: 'a.md',
      content: 'typed',
      savedAt: 42,
      dirty: true,
      diskHash: textFingerprint('on disk'),
    });
    expect(writeDraft('/d/a.md', 'same', 'same')).toBe('removed');
    expect(localStorage.getItem(draftKey('/d/a.md'))).toBeNull();
  });

  it('reports a refused write to the storage listener', () => {
    const failures: unknown[] = [];
    setStorageFailureListener((f) => failures.push(f));
    const spy = vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new Error('quota');
    });
    try {
      expect(writeDraft(null, 'typed', '')).toBe('refused');
    } finally {
      spy.mockRestore();
    }
    expect(failures).toEqual([{ key: unsavedKey, reason: 'write-failed', detail: 'quota' }]);
  });
});

describe('start-up choice', () => {
  it('without drafts, recent files or a legacy record: the welcome document, saved, no path', () => {
    const choice = computeStartupChoice();
    expect(choice).toEqual({ path: null, draft: null, migrated: null });
    expect(initialDocumentState(choice, 'WELCOME')).toEqual({
      doc: 'WELCOME',
      diskText: 'WELCOME',
      filePath: null,
      draftRestored: false,
    });
  });

  it("restores the newest recent file's unsaved draft under its path, counted as unsaved", () => {
    recent('/d/new.md', '/d/old.md');
    put(draftKey('/d/new.md'), draft('/d/new.md', 'unsaved work'));
    put(draftKey('/d/old.md'), draft('/d/old.md', 'older work'));
    const choice = computeStartupChoice();
    expect(choice.path).toBe('/d/new.md');
    expect(initialDocumentState(choice, 'W')).toEqual({
      doc: 'unsaved work',
      diskText: '',
      filePath: '/d/new.md',
      draftRestored: true,
    });
  });

  it('offers untitled work when the candidate file has nothing to restore', () => {
    recent('/d/a.md');
    put(draftKey('/d/a.md'), draft('/d/a.md', 'saved text', false));
    put(unsavedKey, draft(null, 'untitled work'));
    const choice = computeStartupChoice();
    expect(choice.draft?.content).toBe('untitled work');
    expect(choice.path).toBeNull();
  });

  it('the candidate file wins over untitled work', () => {
    recent('/d/a.md');
    put(draftKey('/d/a.md'), draft('/d/a.md', 'file work'));
    put(unsavedKey, draft(null, 'untitled work'));
    expect(computeStartupChoice().draft?.content).toBe('file work');
  });

  it('moves a legacy record into the draft of its path, restores it and removes the old key', () => {
    put(legacyKey, { path: '/d/l.md', content: 'legacy text', dirty: true, savedAt: 9 });
    const choice = computeStartupChoice();
    expect(choice.migrated).toEqual({ path: '/d/l.md', name: 'l.md', content: 'legacy text', savedAt: 9, dirty: true });
    expect(choice.draft?.content).toBe('legacy text');
    expect(choice.path).toBe('/d/l.md');
    expect(localStorage.getItem(legacyKey)).toBeNull();
    expect(readDraft('/d/l.md')?.content).toBe('legacy text');
  });

  it('drops a legacy record whose path already has a draft of any kind', () => {
    put(draftKey('/d/l.md'), draft('/d/l.md', 'existing', false));
    put(legacyKey, { path: '/d/l.md', content: 'legacy text', dirty: true });
    const choice = computeStartupChoice();
    expect(choice.migrated).toBeNull();
    expect(readDraft('/d/l.md')?.content).toBe('existing');
    expect(localStorage.getItem(legacyKey)).toBeNull();
  });

  it('restores a legacy record of a document without a path when the newest recent file has no draft', () => {
    recent('/d/a.md');
    put(legacyKey, { content: 'legacy untitled', dirty: true });
    const choice = computeStartupChoice();
    expect(choice.draft?.content).toBe('legacy untitled');
    expect(choice.path).toBeNull();
  });

  it('with a start file no draft is restored in its place; the drafts that were candidates wait', () => {
    recent('/d/a.md');
    put(draftKey('/d/a.md'), draft('/d/a.md', 'file work'));
    put(unsavedKey, draft(null, 'untitled work'));
    const choice = computeStartupChoice({ startFile: '/d/started.md' });
    expect(choice.draft).toBeNull();
    expect(draftKey(null)).not.toBe(unsavedKey);
    expect(waitingDrafts(draftKey('/d/started.md')).map((w) => w.draft.content).sort()).toEqual(['file work', 'untitled work']);
  });

  it('is computed once per page', () => {
    put(unsavedKey, draft(null, 'work'));
    const first = startupChoice();
    localStorage.clear();
    expect(startupChoice()).toBe(first);
  });
});

describe('autosave', () => {
  function mountAutosave(initial: { doc: string; filePath: string | null; diskText: string }) {
    const setSavedAt = vi.fn();
    const hook = renderHook((props: typeof initial) => useAutosave({ ...props, setSavedAt }), { initialProps: initial });
    return { ...hook, setSavedAt };
  }

  it('writes nothing while the text keeps changing, then once 1.2 s after the last change', () => {
    vi.useFakeTimers();
    const { rerender, setSavedAt } = mountAutosave({ doc: '', filePath: '/d/a.md', diskText: '' });
    let text = '';
    for (let t = 0; t < 10_000; t += 200) {
      text += 'x';
      rerender({ doc: text, filePath: '/d/a.md', diskText: '' });
      act(() => vi.advanceTimersByTime(200));
    }
    expect(readDraft('/d/a.md')).toBeNull();
    act(() => vi.advanceTimersByTime(autosaveDelayMs - 200 - 1));
    expect(readDraft('/d/a.md')).toBeNull();
    act(() => vi.advanceTimersByTime(1));
    expect(readDraft('/d/a.md')?.content).toBe(text);
    expect(setSavedAt).toHaveBeenCalledTimes(1);
  });

  it('counts the delay from the key when the typed text reached the render later, and from the render for any other text', () => {
    vi.useFakeTimers();
    const setSavedAt = vi.fn();
    const typed = { text: 'typed', at: Date.now() };
    const typedAt = (text: string) => (text === typed.text ? typed.at : null);
    const { rerender } = renderHook((props: { doc: string }) => useAutosave({ ...props, filePath: '/d/a.md', diskText: '', setSavedAt, typedAt }), {
      initialProps: { doc: '' },
    });
    // The root gets the typed text after a pause in the typing.
    act(() => vi.advanceTimersByTime(300));
    rerender({ doc: 'typed' });
    act(() => vi.advanceTimersByTime(autosaveDelayMs - 300 - 1));
    expect(readDraft('/d/a.md')).toBeNull();
    act(() => vi.advanceTimersByTime(1));
    expect(readDraft('/d/a.md')?.content).toBe('typed');
    // An undone text was not typed: its delay starts with its render.
    rerender({ doc: 'undone' });
    act(() => vi.advanceTimersByTime(autosaveDelayMs - 1));
    expect(readDraft('/d/a.md')?.content).toBe('typed');
    act(() => vi.advanceTimersByTime(1));
    expect(readDraft('/d/a.md')?.content).toBe('undone');
  });

  it('keeps new untitled work under a key of its own while untitled work of an earlier run waits; both stay offered', () => {
    vi.useFakeTimers();
    recent('/d/a.md');
    put(draftKey('/d/a.md'), draft('/d/a.md', 'file work'));
    put(unsavedKey, draft(null, 'untitled work'));
    expect(startupChoice().path).toBe('/d/a.md');
    const { rerender, setSavedAt } = mountAutosave({ doc: 'file work', filePath: '/d/a.md', diskText: '' });
    act(() => vi.advanceTimersByTime(autosaveDelayMs));
    // A new empty document, then typing in it.
    rerender({ doc: '', filePath: null, diskText: '' });
    act(() => vi.advanceTimersByTime(autosaveDelayMs));
    rerender({ doc: 'new words', filePath: null, diskText: '' });
    act(() => vi.advanceTimersByTime(autosaveDelayMs));
    expect(readDraftAt(unsavedKey)?.content).toBe('untitled work');
    expect(readDraft(null)?.content).toBe('new words');
    expect(draftKey(null)).not.toBe(unsavedKey);
    // Every write held its text, so each counts as saved.
    expect(setSavedAt).toHaveBeenCalledTimes(3);
    expect(waitingDrafts(draftKey(null)).map((w) => w.draft.content).sort()).toEqual(['file work', 'untitled work']);
  });

  it('does not count a refused draft as saved, and reports a draft too large for the store once', () => {
    vi.useFakeTimers();
    const failures: unknown[] = [];
    setStorageFailureListener((f) => failures.push(f));
    const original = Storage.prototype.setItem;
    const setItem = vi.spyOn(Storage.prototype, 'setItem').mockImplementation(function (this: Storage, key: string, value: string) {
      if (value.length > 1000) throw new Error('quota');
      original.call(this, key, value);
    });
    try {
      const big = 'x'.repeat(2000);
      const { rerender, setSavedAt } = mountAutosave({ doc: big, filePath: '/d/big.md', diskText: '' });
      act(() => vi.advanceTimersByTime(autosaveDelayMs));
      const attempts = setItem.mock.calls.length;
      rerender({ doc: big + 'more', filePath: '/d/big.md', diskText: '' });
      act(() => vi.advanceTimersByTime(autosaveDelayMs));
      // Not tried again while it is not smaller; a smaller one is tried, quietly.
      expect(setItem.mock.calls.length).toBe(attempts);
      rerender({ doc: big.slice(10), filePath: '/d/big.md', diskText: '' });
      act(() => vi.advanceTimersByTime(autosaveDelayMs));
      expect(setItem.mock.calls.length).toBe(attempts + 1);
      expect(failures).toHaveLength(1);
      expect(setSavedAt).not.toHaveBeenCalled();
      // Once it fits again it is written and counted.
      rerender({ doc: 'short', filePath: '/d/big.md', diskText: '' });
      act(() => vi.advanceTimersByTime(autosaveDelayMs));
      expect(setSavedAt).toHaveBeenCalledTimes(1);
      expect(readDraft('/d/big.md')?.content).toBe('short');
    } finally {
      setItem.mockRestore();
    }
  });

  it('flush writes the latest text at once and cancels the pending write', () => {
    vi.useFakeTimers();
    const { result, rerender, setSavedAt } = mountAutosave({ doc: 'a', filePath: '/d/a.md', diskText: '' });
    rerender({ doc: 'a typed', filePath: '/d/a.md', diskText: '' });
    expect(result.current.flush()).toBe('written');
    expect(readDraft('/d/a.md')?.content).toBe('a typed');
    expect(setSavedAt).toHaveBeenCalledTimes(1);
    act(() => vi.advanceTimersByTime(autosaveDelayMs * 2));
    expect(setSavedAt).toHaveBeenCalledTimes(1);
  });

  it('the page going away writes the latest text, an edit not yet rendered included', () => {
    vi.useFakeTimers();
    const setSavedAt = vi.fn();
    let now = { doc: 'a', filePath: '/d/a.md' as string | null, diskText: 'a' };
    renderHook(() => useAutosave({ doc: 'a', filePath: '/d/a.md', diskText: 'a', setSavedAt, live: () => now }));
    act(() => vi.advanceTimersByTime(autosaveDelayMs));
    expect(readDraft('/d/a.md')).toBeNull();
    for (const leave of [() => window.dispatchEvent(new Event('pagehide')), () => window.dispatchEvent(new Event('beforeunload'))]) {
      localStorage.clear();
      now = { ...now, doc: now.doc + ' typed' };
      leave();
      expect(readDraft('/d/a.md')?.content).toBe(now.doc);
    }
  });

  it('replaces untitled work once it was offered', () => {
    vi.useFakeTimers();
    put(unsavedKey, draft(null, 'untitled work'));
    expect(startupChoice().draft?.content).toBe('untitled work');
    const { rerender } = mountAutosave({ doc: 'untitled work', filePath: null, diskText: '' });
    rerender({ doc: 'untitled work, more', filePath: null, diskText: '' });
    act(() => vi.advanceTimersByTime(autosaveDelayMs));
    expect(readDraft(null)?.content).toBe('untitled work, more');
  });
});

describe('the banner buttons', () => {
  it('"知道了" only hides the strip: the unsaved text keeps its draft, also at the next start', () => {
    vi.useFakeTimers();
    put(draftKey('/d/a.md'), draft('/d/a.md', 'work'));
    put(legacyKey, { content: 'x', dirty: true });
    localStorage.setItem('markdown-recent-files', JSON.stringify([{ path: '/d/a.md', name: 'a.md', createdAt: 1, lastModifiedAt: 1 }]));
    const setSavedAt = vi.fn();
    const { result } = renderHook(() => useAutosave({ doc: 'work', filePath: '/d/a.md', diskText: '', setSavedAt }));
    const setDraftRestored = vi.fn();
    acknowledgeRestoredDraft({ filePath: '/d/a.md', setDraftRestored, autosave: result.current, handleNew: async () => true });
    expect(setDraftRestored).toHaveBeenCalledWith(false);
    expect(readDraft('/d/a.md')?.content).toBe('work');
    act(() => vi.advanceTimersByTime(autosaveDelayMs * 2));
    expect(readDraft('/d/a.md')?.content).toBe('work');
    expect(localStorage.getItem(legacyKey)).toBeNull();
    resetDraftSession();
    expect(computeStartupChoice().draft?.content).toBe('work');
  });

  it.each([
    [true, null],
    [false, 'work'],
  ])('"丢掉这份" with the question answered %s leaves the draft %s', async (replaced, left) => {
    put(draftKey('/d/a.md'), draft('/d/a.md', 'work'));
    await discardRestoredDraft({
      filePath: '/d/a.md',
      setDraftRestored: vi.fn(),
      autosave: { cancelPending: vi.fn() },
      handleNew: async () => replaced,
    });
    expect(readDraft('/d/a.md')?.content ?? null).toBe(left);
  });
});

describe('drafts before versions', () => {
  // 60,000 Chinese characters: 120,000 bytes in WebKit's store.
  const long = (file: number, save: number) => `第${file}篇第${save}次`.padEnd(60_000, '字');

  it('with versions of ten long files at their cap, a new unsaved edit still gets its draft', () => {
    vi.useFakeTimers();
    const failures: unknown[] = [];
    setStorageFailureListener((f) => failures.push(f));
    const restore = limitStorage();
    try {
      for (let save = 1; save <= maxLocalVersions; save++) {
        for (let file = 1; file <= 10; file++) {
          vi.advanceTimersByTime(1000);
          addLocalVersion(`/d/${file}.md`, long(file, save), `${file}.md`);
        }
      }
      const edit = long(11, 1) + '，刚打的字';
      expect(writeDraft('/d/11.md', edit, long(11, 0))).toBe('written');
      expect(readDraft('/d/11.md')?.content).toBe(edit);
      expect(failures).toEqual([]);
    } finally {
      restore();
      setStorageFailureListener(null);
    }
  });

  it('a draft larger than the whole store costs no version', () => {
    addLocalVersion('/d/1.md', 'kept', '1.md');
    const restore = limitStorage();
    try {
      expect(writeDraft('/d/huge.md', 'x'.repeat(webkitQuotaBytes), '')).toBe('refused');
      expect(loadLocalVersions('/d/1.md').map((v) => v.content)).toEqual(['kept']);
    } finally {
      restore();
    }
  });

  it('a store an earlier version filled with versions gives their oldest up for the draft; the rest still load', () => {
    vi.useFakeTimers();
    // Two long files saved twenty times each, stored the way they always were: 5.2 MB, the store all but full.
    const longer = (file: number, save: number) => long(file, save).padEnd(65_000, '字');
    for (const file of [1, 2]) {
      const list = Array.from({ length: maxLocalVersions }, (_, i) => ({ at: file * 100 + i, name: `${file}.md`, content: longer(file, i) }));
      localStorage.setItem(localVersionsKey(`/d/${file}.md`), JSON.stringify(list.reverse()));
    }
    const failures: unknown[] = [];
    setStorageFailureListener((f) => failures.push(f));
    const restore = limitStorage();
    try {
      expect(writeDraft('/d/3.md', long(3, 1), '')).toBe('written');
      expect(readDraft('/d/3.md')?.content).toBe(long(3, 1));
      expect(failures).toEqual([]);
      // The oldest went first: those of the first file.
      expect(loadLocalVersions('/d/2.md')).toHaveLength(maxLocalVersions);
      const first = loadLocalVersions('/d/1.md');
      expect(first.length).toBeLessThan(maxLocalVersions);
      expect(first[0].content).toBe(longer(1, maxLocalVersions - 1));
    } finally {
      restore();
      setStorageFailureListener(null);
    }
  });
});
