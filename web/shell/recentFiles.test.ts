// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  clearRecentFiles,
  fileBaseName,
  fileNameOrDefault,
  htmlFileName,
  loadFavorites,
  loadRecentFiles,
  removeRecentFile,
  toggleFavorite,
  touchRecentFile,
} from './recentFiles';
import { setStorageFailureListener, storageKeys } from '../host/storage';

const recentKey = storageKeys.markdownRecentFiles;
const favoritesKey = storageKeys.markdownFavorites;

beforeEach(() => {
  localStorage.clear();
  vi.useFakeTimers();
  vi.setSystemTime(1_000_000);
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
  setStorageFailureListener(null);
});

const tick = (ms = 1000) => vi.advanceTimersByTime(ms);
const paths = (list: { path: string }[]) => list.map((e) => e.path);

describe('recent files', () => {
  it('opening a 21st distinct file drops the one opened longest ago', () => {
    for (let i = 1; i <= 21; i++) {
      touchRecentFile({ path: `/d/${i}.md` });
      tick();
    }
    const list = loadRecentFiles();
    expect(list).toHaveLength(20);
    expect(list[0].path).toBe('/d/21.md');
    expect(paths(list)).not.toContain('/d/1.md');
  });

  it('a listed file moves to the front, keeping createdAt and refreshing the rest', () => {
    touchRecentFile({ path: '/d/a.md' });
    tick();
    touchRecentFile({ path: '/d/b.md' });
    tick(5000);
    const list = touchRecentFile({ path: '/d/a.md' });
    expect(paths(list)).toEqual(['/d/a.md', '/d/b.md']);
    expect(list[0]).toEqual({ path: '/d/a.md', name: 'a.md', createdAt: 1_000_000, lastModifiedAt: 1_006_000, lastOpenedAt: 1_006_000 });
    expect(loadRecentFiles()).toEqual(list);
  });

  it('takes a given lastModifiedAt', () => {
    expect(touchRecentFile({ path: 'x.md', lastModifiedAt: 5 })[0].lastModifiedAt).toBe(5);
  });

  it('keeps paths that differ only in separators or case apart', () => {
    touchRecentFile({ path: 'C:\\docs\\a.md' });
    touchRecentFile({ path: 'C:/docs/a.md' });
    touchRecentFile({ path: 'C:/docs/A.md' });
    expect(paths(loadRecentFiles())).toEqual(['C:/docs/A.md', 'C:/docs/a.md', 'C:\\docs\\a.md']);
  });

  it('removes one path; clearing keeps the favourites', () => {
    touchRecentFile({ path: '/a.md' });
    touchRecentFile({ path: '/b.md' });
    toggleFavorite('/a.md');
    expect(paths(removeRecentFile('/a.md'))).toEqual(['/b.md']);
    expect(clearRecentFiles()).toEqual([]);
    expect(localStorage.getItem(recentKey)).toBeNull();
    expect(paths(loadFavorites())).toEqual(['/a.md']);
  });

  it('starts from the stored list, not from an earlier answer', () => {
    touchRecentFile({ path: '/a.md' });
    localStorage.setItem(recentKey, JSON.stringify([{ path: '/other.md', name: 'other.md' }]));
    expect(paths(touchRecentFile({ path: '/b.md' }))).toEqual(['/b.md', '/other.md']);
  });

  it.each([
    ['absent', null, []],
    ['not JSON', '[{', []],
    ['not an array', '{"path":"/a.md"}', []],
    ['entries without a text path', JSON.stringify([null, 'x', { path: 3 }, { name: 'n' }, { path: '/ok.md' }]), ['/ok.md']],
  ])('reads %s as an empty or filtered list', (_label, stored, expected) => {
    if (stored !== null) localStorage.setItem(recentKey, stored);
    if (stored !== null) localStorage.setItem(favoritesKey, stored);
    expect(paths(loadRecentFiles())).toEqual(expected);
    expect(paths(loadFavorites())).toEqual(expected);
  });

  it('reads at most 20 recent entries and 50 favourites', () => {
    const many = JSON.stringify(Array.from({ length: 60 }, (_, i) => ({ path: `/${i}` })));
    localStorage.setItem(recentKey, many);
    localStorage.setItem(favoritesKey, many);
    expect(loadRecentFiles()).toHaveLength(20);
    expect(loadFavorites()).toHaveLength(50);
  });

  it('a stored list over its cap is cut in storage as it is read; one within it is not written', () => {
    const entry = (i: number) => ({ path: `/home/writer/文稿/第${i}篇.md`, name: `第${i}篇.md`, createdAt: i, lastModifiedAt: i, lastOpenedAt: i });
    const huge = [{ name: 'no path' }, ...Array.from({ length: 20_000 }, (_, i) => entry(i))];
    localStorage.setItem(recentKey, JSON.stringify(huge));
    localStorage.setItem(favoritesKey, JSON.stringify(huge));
    const recent = loadRecentFiles();
    expect(recent).toEqual(huge.slice(1, 21));
    expect(JSON.parse(localStorage.getItem(recentKey)!)).toEqual(recent);
    expect(loadFavorites()).toEqual(huge.slice(1, 51));
    expect(JSON.parse(localStorage.getItem(favoritesKey)!)).toHaveLength(50);
    // The cut list is what the next touch starts from.
    expect(paths(touchRecentFile({ path: '/new.md' }))).toEqual(['/new.md', ...paths(recent.slice(0, 19))]);

    const within = JSON.stringify([{ path: '/a.md' }, 7, { path: '/b.md' }]);
    localStorage.setItem(recentKey, within);
    const write = vi.spyOn(Storage.prototype, 'setItem');
    expect(paths(loadRecentFiles())).toEqual(['/a.md', '/b.md']);
    expect(write).not.toHaveBeenCalled();
    expect(localStorage.getItem(recentKey)).toBe(within);
  });

  it('a cut the store refuses is not reported: the list read stands', () => {
    const reasons: string[] = [];
    setStorageFailureListener((f) => reasons.push(f.reason));
    localStorage.setItem(recentKey, JSON.stringify(Array.from({ length: 30 }, (_, i) => ({ path: `/${i}` }))));
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new Error('full');
    });
    expect(loadRecentFiles()).toHaveLength(20);
    expect(reasons).toEqual([]);
  });

  it('still returns the new list when the store refuses the write', () => {
    const reasons: string[] = [];
    setStorageFailureListener((f) => reasons.push(f.reason));
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new Error('full');
    });
    expect(paths(touchRecentFile({ path: '/a.md' }))).toEqual(['/a.md']);
    expect(paths(toggleFavorite('/a.md'))).toEqual(['/a.md']);
    expect(reasons).toEqual(['write-failed', 'write-failed']);
  });
});

describe('favourites', () => {
  it('starring a 51st favourite drops the oldest-starred one; starring a starred path removes it', () => {
    for (let i = 1; i <= 51; i++) {
      toggleFavorite(`/f/${i}.md`);
      tick();
    }
    let list = loadFavorites();
    expect(list).toHaveLength(50);
    expect(list[0]).toEqual({ path: '/f/51.md', name: '51.md', addedAt: 1_050_000 });
    expect(paths(list)).not.toContain('/f/1.md');

    list = toggleFavorite('/f/20.md');
    expect(list).toHaveLength(49);
    expect(paths(list)).not.toContain('/f/20.md');
    expect(toggleFavorite('/f/20.md')[0].path).toBe('/f/20.md');
  });
});

describe('file names', () => {
  it.each([
    ['C:\\docs\\a.md', 'a.md'],
    ['/home/u/notes/b.markdown', 'b.markdown'],
    ['mixed/dir\\c.md', 'c.md'],
    ['plain.md', 'plain.md'],
    ['/home/u/dir/', '/home/u/dir/'],
    ['C:\\docs\\', 'C:\\docs\\'],
    ['', ''],
  ])('fileBaseName(%j) = %j', (path, name) => {
    expect(fileBaseName(path)).toBe(name);
  });

  it.each([
    ['a.md', 'a.md', 'a.html'],
    ['  ', '未命名.md', '未命名.html'],
    ['', '未命名.md', '未命名.html'],
    [' x.md ', ' x.md ', ' x.md .html'],
    ['Report.MD', 'Report.MD', 'Report.html'],
    ['a.md.md', 'a.md.md', 'a.md.html'],
    ['note.markdown', 'note.markdown', 'note.markdown.html'],
    ['readme', 'readme', 'readme.html'],
  ])('%j: default name %j, html name %j', (name, orDefault, html) => {
    expect(fileNameOrDefault(name)).toBe(orDefault);
    expect(htmlFileName(name)).toBe(html);
  });
});
