// @vitest-environment jsdom
import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  draftKeyForPath,
  draftKeyPrefix,
  isStorageAvailable,
  localVersionsKeyForPath,
  migrateLegacyStorageKeys,
  setStorageFailureListener,
  storageGet,
  storageGetJson,
  storageGetNumber,
  storageGetString,
  storageKeyForms,
  storageKeys,
  storageRemove,
  storageSet,
  storageSetJson,
  storageSetNumber,
  storageSetString,
  useStoredString,
  type StorageFailure,
} from './storage';

let failures: StorageFailure[];

beforeEach(() => {
  localStorage.clear();
  failures = [];
  setStorageFailureListener((f) => failures.push(f));
});

afterEach(() => {
  vi.restoreAllMocks();
  setStorageFailureListener(null);
});

function makeStorageUnavailable() {
  vi.spyOn(window, 'localStorage', 'get').mockImplementation(() => {
    throw new DOMException('The operation is insecure.', 'SecurityError');
  });
}

describe('key table', () => {
  it('keeps every key distinct, with a known form for each', () => {
    const names = Object.keys(storageKeys);
    const values = Object.values(storageKeys);
    expect(new Set(values).size).toBe(values.length);
    expect(Object.keys(storageKeyForms).sort()).toEqual([...names].sort());
    for (const form of Object.values(storageKeyForms)) expect(['none', 'text', 'number', 'json']).toContain(form);
    expect(storageKeys.velmoraAccountToken).toBe('awzynjm-rhtppwk-xgrwi');
  });

  it('gives no key a name that a prefix key or a draft key could also produce', () => {
    const values: string[] = Object.values(storageKeys);
    const prefixes = [storageKeys.markdownVersionsPrefix, draftKeyPrefix];
    for (const value of values) {
      for (const prefix of prefixes) if (value !== prefix) expect(value.startsWith(prefix)).toBe(false);
    }
  });

  it('builds version and draft keys from their prefixes', () => {
    expect(localVersionsKeyForPath('/d/a.md')).toBe('markdown-versions-/d/a.md');
    expect(draftKeyForPath('/d/a.md')).toBe('velmora-draft-/d/a.md');
    expect(draftKeyForPath(null)).toBe('velmora-draft-unsaved');
  });
});

describe('reads', () => {
  it.each([
    ['null', null],
    ['[1,2', 'fallback'],
    ['3', 3],
    ['{"a":[1,{"b":true}]}', { a: [1, { b: true }] }],
    ['"text"', 'text'],
  ])('storageGetJson of %j', (stored, expected) => {
    localStorage.setItem('k', stored);
    expect(storageGetJson('k', 'fallback')).toEqual(expected);
  });

  it.each([
    ['240', 240],
    ['abc', -1],
    [' 18 ', 18],
    ['', 0],
    ['0.5', 0.5],
    ['Infinity', -1],
    ['NaN', -1],
    ['12px', -1],
  ])('storageGetNumber of %j', (stored, expected) => {
    localStorage.setItem('k', stored);
    expect(storageGetNumber('k', -1)).toBe(expected);
  });

  it('gives the fallback for absent keys and keeps an empty text', () => {
    expect(storageGetJson('absent', [1])).toEqual([1]);
    expect(storageGetNumber('absent', 7)).toBe(7);
    expect(storageGetString('absent', 'd')).toBe('d');
    localStorage.setItem('empty', '');
    expect(storageGetString('empty', 'd')).toBe('');
  });

  it('gives the fallback when a read throws, and does not report it', () => {
    localStorage.setItem('k', '5');
    vi.spyOn(Storage.prototype, 'getItem').mockImplementation(() => {
      throw new Error('read refused');
    });
    expect(storageGet('k')).toBeNull();
    expect(storageGetNumber('k', 1)).toBe(1);
    expect(failures).toEqual([]);
  });
});

describe('writes', () => {
  it('stores numbers and JSON in their text forms', () => {
    expect(storageSetNumber('n', 15)).toBe(true);
    expect(storageSetNumber('h', 0.5)).toBe(true);
    expect(storageSetJson('j', { a: [1, null] })).toBe(true);
    expect(storageSetString('s', 'x')).toBe(true);
    expect([localStorage.getItem('n'), localStorage.getItem('h'), localStorage.getItem('j'), localStorage.getItem('s')])
      .toEqual(['15', '0.5', '{"a":[1,null]}', 'x']);
    expect(failures).toEqual([]);
  });

  it.each([
    ['an error object', new DOMException('The quota has been exceeded.', 'QuotaExceededError'), 'The quota has been exceeded.'],
    ['a plain value', 'disk full', 'disk full'],
  ])('a refused write (%s) answers false and reports write-failed with the detail', (_, thrown, detail) => {
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw thrown;
    });
    expect(storageSet(storageKeys.velmoraWorkspace, '{}')).toBe(false);
    expect(storageSetJson(storageKeys.markdownRecentFiles, [])).toBe(false);
    expect(failures).toEqual([
      { key: 'velmora-workspace', reason: 'write-failed', detail },
      { key: 'markdown-recent-files', reason: 'write-failed', detail },
    ]);
  });

  it('a value without a JSON text is a refused write, not a throw', () => {
    const cyclic: Record<string, unknown> = {};
    cyclic.self = cyclic;
    expect(storageSetJson('c', cyclic)).toBe(false);
    expect(storageSetJson('u', undefined)).toBe(false);
    expect(localStorage.getItem('c')).toBeNull();
    expect(localStorage.getItem('u')).toBeNull();
    expect(failures.map((f) => [f.key, f.reason])).toEqual([
      ['c', 'write-failed'],
      ['u', 'write-failed'],
    ]);
  });

  it('a listener that throws does not disturb the writer; clearing the slot drops reports', () => {
    const listener = vi.fn(() => {
      throw new Error('listener broke');
    });
    setStorageFailureListener(listener);
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new Error('full');
    });
    expect(() => storageSet('a', '1')).not.toThrow();
    expect(storageSet('b', '1')).toBe(false);
    expect(listener.mock.calls.map((c) => (c as unknown[])[0])).toEqual([
      { key: 'a', reason: 'write-failed', detail: 'full' },
      { key: 'b', reason: 'write-failed', detail: 'full' },
    ]);
    setStorageFailureListener(null);
    expect(storageSet('c', '1')).toBe(false);
    expect(listener).toHaveBeenCalledTimes(2);
  });

  // With `unlessHeld`, what the key holds already is not written again (the
  // engine's write costs time even when it changes nothing); a long value is
  // written without a look, and without the option every write is made.
  it.each([
    ['the value the key holds', true, 0, 'a', 'a'],
    ['the value the key holds, without the option', false, 1, 'a', 'a'],
    ['another value', true, 1, 'a', 'b'],
    ['a value for an empty key', true, 1, null, 'a'],
    ['a long value the key holds', true, 1, 'x'.repeat(5000), 'x'.repeat(5000)],
  ])('a write of %s (unlessHeld %s) reaches storage %s time(s)', (_what, unlessHeld, calls, held, value) => {
    if (held !== null) localStorage.setItem('k', held);
    const setItem = vi.spyOn(Storage.prototype, 'setItem');
    expect(storageSet('k', value, { unlessHeld })).toBe(true);
    expect(setItem).toHaveBeenCalledTimes(calls);
    expect(localStorage.getItem('k')).toBe(value);
  });

  it('a write whose look at the held value fails is still made', () => {
    vi.spyOn(Storage.prototype, 'getItem').mockImplementation(() => {
      throw new Error('read failed');
    });
    const setItem = vi.spyOn(Storage.prototype, 'setItem');
    expect(storageSet('k', 'a', { unlessHeld: true })).toBe(true);
    expect(setItem).toHaveBeenCalledWith('k', 'a');
    expect(failures).toEqual([]);
  });

  it('storageRemove ignores errors', () => {
    vi.spyOn(Storage.prototype, 'removeItem').mockImplementation(() => {
      throw new Error('no');
    });
    expect(() => storageRemove('k')).not.toThrow();
    expect(failures).toEqual([]);
  });
});

describe('storage unavailable', () => {
  it('reads give fallbacks, every write reports "unavailable" without detail', () => {
    localStorage.setItem('toolbar-config', '[1]');
    makeStorageUnavailable();
    expect(isStorageAvailable()).toBe(false);
    expect(storageGet('toolbar-config')).toBeNull();
    expect(storageGetJson('toolbar-config', 'fb')).toBe('fb');
    expect(storageGetNumber('k', 3)).toBe(3);
    expect(storageSet('k', 'v')).toBe(false);
    expect(storageSetNumber('k', 1)).toBe(false);
    expect(() => storageRemove('k')).not.toThrow();
    expect(migrateLegacyStorageKeys()).toEqual([]);
    expect(failures).toEqual([
      { key: 'k', reason: 'unavailable' },
      { key: 'k', reason: 'unavailable' },
    ]);
  });

  it('without a window nothing is available', () => {
    vi.stubGlobal('window', undefined);
    try {
      expect(isStorageAvailable()).toBe(false);
      expect(storageGetString('k', 'd')).toBe('d');
    } finally {
      vi.unstubAllGlobals();
    }
  });

  it('useStoredString starts from its default and its setter still changes the state', () => {
    makeStorageUnavailable();
    const { result } = renderHook(() => useStoredString(storageKeys.velmoraAppMode, 'assistant'));
    expect(result.current[0]).toBe('assistant');
    act(() => result.current[1]('writing'));
    expect(result.current[0]).toBe('writing');
    expect(failures).toEqual([{ key: 'velmora-app-mode', reason: 'unavailable' }]);
  });
});

describe('legacy key move', () => {
  it.each([
    {
      name: 'old present, new absent: copied, then removed',
      before: { 'toolbar-config': '["bold"]' },
      lines: ['toolbar-config -> markdown-toolbar-config', 'toolbar-config (removed)'],
      after: '["bold"]',
    },
    {
      name: 'both present: the new value stays',
      before: { 'toolbar-config': '["old"]', 'markdown-toolbar-config': '["new"]' },
      lines: ['toolbar-config (removed)'],
      after: '["new"]',
    },
    { name: 'old absent: nothing', before: {}, lines: [], after: null },
  ])('$name', ({ before, lines, after }) => {
    for (const [k, v] of Object.entries(before)) localStorage.setItem(k, v);
    expect(migrateLegacyStorageKeys()).toEqual(lines);
    expect(localStorage.getItem('toolbar-config')).toBeNull();
    expect(localStorage.getItem('markdown-toolbar-config')).toBe(after);
  });

  it('a storage error ends the move quietly with the lines so far', () => {
    localStorage.setItem('toolbar-config', '[1]');
    vi.spyOn(Storage.prototype, 'removeItem').mockImplementation(() => {
      throw new Error('locked');
    });
    expect(migrateLegacyStorageKeys()).toEqual(['toolbar-config -> markdown-toolbar-config']);
    expect(failures).toEqual([]);
  });
});

describe('useStoredString', () => {
  function storageEvent(key: string | null, newValue: string | null) {
    act(() => {
      window.dispatchEvent(new StorageEvent('storage', { key, newValue }));
    });
  }

  it('reads the stored value once and writes through its setter', () => {
    localStorage.setItem('velmora-platform-target', 'zhihu');
    const { result } = renderHook(() => useStoredString('velmora-platform-target', 'weixin'));
    expect(result.current[0]).toBe('zhihu');
    act(() => result.current[1]('juejin'));
    expect(result.current[0]).toBe('juejin');
    expect(localStorage.getItem('velmora-platform-target')).toBe('juejin');
  });

  it('follows changes of its key from other windows without writing; removals and clears change nothing', () => {
    const setItem = vi.spyOn(Storage.prototype, 'setItem');
    const { result } = renderHook(() => useStoredString('velmora-app-mode', 'assistant'));
    storageEvent('velmora-theme', 'dark');
    expect(result.current[0]).toBe('assistant');
    storageEvent('velmora-app-mode', 'publish');
    expect(result.current[0]).toBe('publish');
    storageEvent('velmora-app-mode', null);
    storageEvent(null, null);
    expect(result.current[0]).toBe('publish');
    expect(setItem).not.toHaveBeenCalled();
  });

  it('keeps the new value in state when the write is refused', () => {
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new Error('full');
    });
    const { result } = renderHook(() => useStoredString('velmora-app-mode', 'assistant'));
    act(() => result.current[1]('writing'));
    expect(result.current[0]).toBe('writing');
    expect(failures).toEqual([{ key: 'velmora-app-mode', reason: 'write-failed', detail: 'full' }]);
  });

  it('listens to the new key after the key changes', () => {
    const { result, rerender } = renderHook(({ k }) => useStoredString(k, 'd'), { initialProps: { k: 'a' } });
    rerender({ k: 'b' });
    storageEvent('a', 'from-a');
    expect(result.current[0]).toBe('d');
    storageEvent('b', 'from-b');
    expect(result.current[0]).toBe('from-b');
  });
});
