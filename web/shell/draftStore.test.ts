// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { computeStartupChoice, readDraft, removeDraft, resetDraftSession, waitingDrafts, writeDraft } from './drafts';
import { draftPartKeyPrefix, draftPartLength, draftPartsFrom, planParts, sweepDraftParts } from './draftStore';
import { setStorageFailureListener, storageKeys, type StorageFailure } from '../host/storage';
import { limitStorage, webkitQuotaBytes } from '../host/testing/storageQuota';

const path = '/d/long.md';
const headKey = `velmora-draft-${path}`;

// Lines of mixed text, with characters beyond Latin-1 and pairs of surrogates, so cuts fall anywhere.
function longText(length: number, seed = 'a'): string {
  const lines: string[] = [];
  let total = 0;
  for (let i = 0; total < length; i++) {
    const line = `${seed}${i} 第${i}行 😀 some words to fill the line ${'x'.repeat(i % 37)}\n`;
    lines.push(line);
    total += line.length;
  }
  return lines.join('').slice(0, length);
}

function stored(): Record<string, string> {
  const all: Record<string, string> = {};
  for (let i = 0; i < localStorage.length; i++) {
    const key = localStorage.key(i)!;
    all[key] = localStorage.getItem(key)!;
  }
  return all;
}

function partKeys(): string[] {
  return Object.keys(stored()).filter((k) => k.startsWith(draftPartKeyPrefix));
}

function namedParts(): string[] {
  return (JSON.parse(localStorage.getItem(headKey)!).parts as Array<[string, number]>).map(([k]) => k);
}

function load(snapshot: Record<string, string>): void {
  localStorage.clear();
  for (const [k, v] of Object.entries(snapshot)) localStorage.setItem(k, v);
  resetDraftSession();
}

beforeEach(() => {
  localStorage.clear();
  resetDraftSession();
});
afterEach(() => {
  vi.restoreAllMocks();
  setStorageFailureListener(null);
});

describe('a long draft in parts', () => {
  const base = longText(600_000);
  const edits: Array<[string, (t: string) => string]> = [
    ['a word typed in the middle', (t) => t.slice(0, 300_000) + 'typed' + t.slice(300_000)],
    ['the first line deleted', (t) => t.slice(t.indexOf('\n') + 1)],
    ['text added at the end', (t) => t + '\nthe end'],
    ['a long paste in the middle', (t) => t.slice(0, 250_000) + longText(200_000, 'p') + t.slice(250_000)],
    ['a large cut', (t) => t.slice(0, 100_000) + t.slice(400_000)],
    ['every character replaced', (t) => t.toUpperCase()],
    ['shortened below the parts', (t) => t.slice(0, draftPartsFrom - 1)],
    ['a character inside a surrogate pair boundary', (t) => '😀' + t],
  ];

  it.each(edits)('%s: the next start restores exactly the new text, and no part is left that the head does not name', (_, edit) => {
    expect(writeDraft(path, base, '')).toBe('written');
    expect(localStorage.getItem(headKey)).not.toContain('some words');
    const next = edit(base);
    expect(writeDraft(path, next, '')).toBe('written');
    const expectedParts = next.length < draftPartsFrom ? [] : namedParts();
    expect(partKeys().sort()).toEqual(expectedParts.sort());
    resetDraftSession();
    expect(readDraft(path)?.content).toBe(next);
  });

  it('a small edit writes one part and the head, not the whole text', () => {
    writeDraft(path, base, '');
    const setItem = vi.spyOn(Storage.prototype, 'setItem');
    const edited = base.slice(0, 300_000) + 'typed' + base.slice(300_000);
    writeDraft(path, edited, '');
    const written = setItem.mock.calls.reduce((sum, [, value]) => sum + value.length, 0);
    expect(setItem.mock.calls.map(([key]) => key === headKey)).toEqual([false, true]);
    expect(written).toBeLessThan(2 * draftPartLength);
    // A restored draft is known as well: the first edit after the start writes one part too.
    resetDraftSession();
    expect(readDraft(path)?.content).toBe(edited);
    setItem.mockClear();
    writeDraft(path, edited + '!', '');
    expect(setItem.mock.calls).toHaveLength(2);
  });

  it('wherever the page stops during a write, the next start restores the previous text or the new one, whole', () => {
    const previous = base;
    writeDraft(path, previous, '');
    const next = base.slice(0, 100_000) + 'first change' + base.slice(100_000, 500_000) + 'second change' + base.slice(500_000);
    const snapshots: Array<Record<string, string>> = [];
    const record = () => snapshots.push(stored());
    const setItem = Storage.prototype.setItem;
    const removeItem = Storage.prototype.removeItem;
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(function (this: Storage, k: string, v: string) {
      setItem.call(this, k, v);
      record();
    });
    vi.spyOn(Storage.prototype, 'removeItem').mockImplementation(function (this: Storage, k: string) {
      removeItem.call(this, k);
      record();
    });
    writeDraft(path, next, '');
    vi.restoreAllMocks();
    expect(snapshots.length).toBeGreaterThan(3);
    const restored = snapshots.map((snapshot) => {
      load(snapshot);
      const text = readDraft(path)?.content;
      // The sweep at the next start (a minute later) keeps what the head names.
      sweepDraftParts(Date.now() + 120_000);
      expect(readDraft(path)?.content).toBe(text);
      return text === previous ? 'previous' : text === next ? 'next' : 'a mix';
    });
    expect(restored).not.toContain('a mix');
    expect(restored.at(-1)).toBe('next');
  });

  it('parts no head names are swept at the next start once they are a minute old; the draft still restores', () => {
    writeDraft(path, base, '');
    const named = namedParts();
    const now = Date.now();
    const recent = `${draftPartKeyPrefix}${(now + 5_000).toString(36)}-1-new`;
    localStorage.setItem(`${draftPartKeyPrefix}${(now - 120_000).toString(36)}-1-old`, 'left by a stopped page');
    localStorage.setItem(recent, 'another window, mid-write');
    resetDraftSession();
    const choice = computeStartupChoice();
    expect(partKeys().sort()).toEqual([...named, recent].sort());
    expect(choice.draft).toBeNull();
    expect(readDraft(path)?.content).toBe(base);
  });

  it.each([
    ['missing', (k: string) => localStorage.removeItem(k)],
    ['of another length', (k: string) => localStorage.setItem(k, 'short')],
  ])('a part %s: nothing is restored rather than a text with a hole', (_, spoil) => {
    writeDraft(path, base, '');
    spoil(namedParts()[1]);
    resetDraftSession();
    expect(readDraft(path)).toBeNull();
  });

  it('a draft of the single-record form restores, and its first write in parts replaces it', () => {
    localStorage.setItem(storageKeys.markdownRecentFiles, JSON.stringify([{ path, name: 'long.md', createdAt: 1, lastModifiedAt: 1, lastOpenedAt: 1 }]));
    localStorage.setItem(headKey, JSON.stringify({ path, name: 'long.md', content: base, savedAt: 3, dirty: true }));
    const choice = computeStartupChoice();
    expect(choice.draft?.content).toBe(base);
    expect(writeDraft(path, base + 'more', '')).toBe('written');
    expect(JSON.parse(localStorage.getItem(headKey)!).content).toBeUndefined();
    resetDraftSession();
    expect(readDraft(path)?.content).toBe(base + 'more');
  });

  it('a saved text removes the head and every part; a waiting long draft is listed once, by its head', () => {
    writeDraft(path, base, '');
    writeDraft('/d/other.md', longText(300_000, 'o'), '');
    expect(waitingDrafts(headKey).map((w) => w.draft.path)).toEqual(['/d/other.md']);
    expect(writeDraft(path, base, base)).toBe('removed');
    removeDraft('/d/other.md');
    expect(stored()).toEqual({});
  });

  it('a store too full for the new parts refuses the write once, reported under the draft; the previous draft stays whole', () => {
    writeDraft(path, base, '');
    const before = stored();
    const failures: StorageFailure[] = [];
    setStorageFailureListener((f) => failures.push(f));
    // What the store holds now, and room for a part but not for all the changed ones.
    const used = Object.entries(before).reduce((sum, [k, v]) => sum + k.length + v.length * 2, 0);
    const restore = limitStorage(used + 3 * draftPartLength);
    try {
      expect(writeDraft(path, longText(600_000, 'b'), '')).toBe('refused');
    } finally {
      restore();
    }
    expect(failures.map((f) => f.key)).toEqual([headKey]);
    expect(stored()).toEqual(before);
    resetDraftSession();
    expect(readDraft(path)?.content).toBe(base);
    expect(webkitQuotaBytes).toBeGreaterThan(used);
  });
});

describe('cutting a text into parts', () => {
  const part = (key: string, text: string) => ({ key, text });
  const a = 'a'.repeat(draftPartLength);
  const b = 'b'.repeat(draftPartLength);
  const c = 'c'.repeat(draftPartLength);
  const previous = [part('A', a), part('B', b), part('C', c)];
  const keys = (plan: ReturnType<typeof planParts>) => plan.map((p) => p.key ?? 'new');

  it.each([
    ['unchanged', a + b + c, ['A', 'B', 'C']],
    ['the middle part changed', a + b.slice(0, 100) + 'x' + b.slice(100) + c, ['A', 'new', 'C']],
    ['a part removed', a + c, ['A', 'C']],
    ['text put between two parts', a + 'x'.repeat(draftPartLength) + b + c, ['A', 'new', 'B', 'C']],
    ['a little put between two parts joins a neighbour', a + 'x' + b + c, ['new', 'B', 'C']],
    ['all of it new', 'z'.repeat(3 * draftPartLength), ['new', 'new', 'new']],
    ['nothing before', a + b + c, ['A', 'B', 'C']],
  ])('%s', (_, text, expected) => {
    const plan = planParts(text, previous);
    expect(keys(plan)).toEqual(expected);
    expect(plan.map((p) => p.text).join('')).toBe(text);
  });

  it('never cuts a pair of surrogates in two', () => {
    const text = '😀'.repeat(draftPartLength * 2);
    const plan = planParts(text, []);
    expect(plan.length).toBeGreaterThan(1);
    expect(plan.every((p) => /^(😀)+$/u.test(p.text))).toBe(true);
  });
});
