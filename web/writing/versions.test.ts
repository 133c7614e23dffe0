// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { addLocalVersion, deleteLocalVersion, formatVersionTime, loadLocalVersions, localVersionsKey, maxLocalVersions } from './versions';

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
