// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  addLocalVersion,
  deleteLocalVersion,
  dropOldestLocalVersions,
  formatVersionTime,
  loadLocalVersions,
  localVersionsBudgetBytes,
  localVersionsKey,
  maxLocalVersions,
} from './versions';
import { webkitStorageBytes } from '../host/compactJson';
import { setStorageFailureListener } from '../host/storage';
import { limitStorage } from '../host/testing/storageQuota';

beforeEach(() => localStorage.clear());
afterEach(() => vi.useRealTimers());

const stored = (path: string | null) => JSON.parse(localStorage.getItem(localVersionsKey(path)) ?? 'null');

describe('local versions', () => {
  it('records only when the newest differs: A, A, B, A gives three', () => {
    vi.useFakeTimers();
    for (const text of ['A', 'A', 'B', 'A']) {
      vi.advanceTimersByTime(1000);
      addLocalVersion('/d/a.md', text, 'a.md');
    }
    expect(loadLocalVersions('/d/a.md').map((v) => v.content)).toEqual(['A', 'B', 'A']);
    // Keys in a fixed order, newest first.
    expect(Object.keys(stored('/d/a.md')[0])).toEqual(['at', 'name', 'content']);
  });

  it('keeps at most 20: the 21st drops the oldest', () => {
    for (let i = 1; i <= maxLocalVersions + 1; i++) addLocalVersion('/d/a.md', `v${i}`, 'a.md');
    const list = loadLocalVersions('/d/a.md');
    expect(list).toHaveLength(maxLocalVersions);
    expect(list[0].content).toBe('v21');
    expect(list.at(-1)?.content).toBe('v2');
  });

  it('keeps lists apart per path, with one shared list for documents without one', () => {
    addLocalVersion('/d/a.md', 'a', 'a.md');
    addLocalVersion('/d/b.md', 'b', 'b.md');
    addLocalVersion(null, 'u', '未命名.md');
    expect(localVersionsKey(null)).toBe('markdown-versions-unsaved');
    expect(loadLocalVersions('/d/a.md').map((v) => v.content)).toEqual(['a']);
    expect(loadLocalVersions('/d/b.md').map((v) => v.content)).toEqual(['b']);
    expect(loadLocalVersions(null).map((v) => v.content)).toEqual(['u']);
  });

  it('reads malformed values leniently and drops bad elements at the next write', () => {
    localStorage.setItem(localVersionsKey('/x.md'), '{"at":1,"content":"x"}');
    expect(loadLocalVersions('/x.md')).toEqual([]);
    localStorage.setItem(
      localVersionsKey('/x.md'),
      JSON.stringify([{ at: 1, content: 'ok' }, { at: '2', content: 'bad' }, { at: 3 }, null, 'text']),
    );
    expect(loadLocalVersions('/x.md')).toEqual([{ at: 1, content: 'ok' }]);
    addLocalVersion('/x.md', 'new', 'x.md');
    expect(stored('/x.md').map((v: { content: string }) => v.content)).toEqual(['new', 'ok']);
  });

  it('deleting the only version leaves an empty array stored', () => {
    const [only] = addLocalVersion('/d/a.md', 'A', 'a.md');
    expect(deleteLocalVersion('/d/a.md', only.at)).toEqual([]);
    expect(stored('/d/a.md')).toEqual([]);
  });

  it('formats the local date and minute', () => {
    expect(formatVersionTime(new Date(2024, 2, 3, 9, 5, 59).getTime())).toBe('2024-03-03 09:05');
  });
});

// What every version list together takes in the store, counted as WebKit counts it.
function versionBytes(): number {
  let used = 0;
  for (let i = 0; i < localStorage.length; i++) {
    const key = localStorage.key(i) ?? '';
    if (key.startsWith('markdown-versions-')) used += webkitStorageBytes(key) + webkitStorageBytes(localStorage.getItem(key) ?? '');
  }
  return used;
}

describe('the room versions take', () => {
  // A 60,000-character Chinese text costs 120,000 bytes a copy.
  const long = (file: number, save: number) => `第${file}篇第${save}次`.padEnd(60_000, '字');

  it('keeps all files within one budget, oldest out first across files, the newest of the saved file always kept', () => {
    vi.useFakeTimers();
    for (let save = 1; save <= maxLocalVersions; save++) {
      for (let file = 1; file <= 10; file++) {
        vi.advanceTimersByTime(1000);
        addLocalVersion(`/d/${file}.md`, long(file, save), `${file}.md`);
      }
    }
    expect(versionBytes()).toBeLessThanOrEqual(localVersionsBudgetBytes);
    // Every file still has its newest save; what went were the oldest copies of all.
    const kept = Array.from({ length: 10 }, (_, i) => loadLocalVersions(`/d/${i + 1}.md`));
    for (const [i, list] of kept.entries()) expect(list[0].content).toBe(long(i + 1, maxLocalVersions));
    const oldestKept = Math.min(...kept.flat().map((v) => v.at));
    const newestKept = Math.max(...kept.flat().map((v) => v.at));
    expect(kept.flat()).toHaveLength((newestKept - oldestKept) / 1000 + 1);
  });

  it('does not keep a text larger than the whole budget, and leaves the list as it was', () => {
    addLocalVersion('/d/a.md', 'small', 'a.md');
    const huge = 'x'.repeat(localVersionsBudgetBytes + 1);
    expect(addLocalVersion('/d/a.md', huge, 'a.md').map((v) => v.content)).toEqual(['small']);
    expect(loadLocalVersions('/d/a.md').map((v) => v.content)).toEqual(['small']);
  });

  it('in a store full of other things, older versions go first; only a version that cannot fit at all is reported', () => {
    vi.useFakeTimers();
    for (const text of ['v1', 'v2', 'v3']) {
      vi.advanceTimersByTime(1000);
      addLocalVersion('/d/a.md', text.padEnd(200, '.'), 'a.md');
    }
    const failures: unknown[] = [];
    setStorageFailureListener((f) => failures.push(f));
    const restore = limitStorage(versionBytes() + 50);
    try {
      vi.advanceTimersByTime(1000);
      const list = addLocalVersion('/d/a.md', 'v4'.padEnd(200, '.'), 'a.md');
      expect(list.map((v) => v.content.slice(0, 2))).toEqual(['v4', 'v3', 'v2']);
      expect(loadLocalVersions('/d/a.md').map((v) => v.content.slice(0, 2))).toEqual(['v4', 'v3', 'v2']);
      expect(failures).toEqual([]);
      addLocalVersion('/d/b.md', 'x'.repeat(5000), 'b.md');
      expect(failures).toEqual([expect.objectContaining({ key: localVersionsKey('/d/b.md'), reason: 'write-failed' })]);
    } finally {
      restore();
      setStorageFailureListener(null);
    }
  });

  it('makes room on request: the oldest of all files first, an emptied list leaves no key', () => {
    vi.useFakeTimers();
    vi.advanceTimersByTime(1000);
    addLocalVersion('/d/a.md', 'a1', 'a.md');
    vi.advanceTimersByTime(1000);
    addLocalVersion('/d/b.md', 'b1', 'b.md');
    vi.advanceTimersByTime(1000);
    addLocalVersion('/d/b.md', 'b2', 'b.md');
    expect(dropOldestLocalVersions(1)).toBe(true);
    expect(localStorage.getItem(localVersionsKey('/d/a.md'))).toBeNull();
    expect(loadLocalVersions('/d/b.md').map((v) => v.content)).toEqual(['b2', 'b1']);
    expect(dropOldestLocalVersions(1_000_000)).toBe(true);
    expect(versionBytes()).toBe(0);
    expect(dropOldestLocalVersions(1)).toBe(false);
  });
});
