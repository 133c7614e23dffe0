import { afterEach, describe, expect, it, vi } from 'vitest';
import { defaultHighlightThemeId, findHighlightTheme, highlightThemeCss, highlightThemes, withHighlightCss } from './highlightThemes';
import { loadHighlightThemeId, saveHighlightThemeId } from './themeStore';
import { setStorageFailureListener } from '../host/storage';

describe('highlightThemeCss', () => {
  it('writes the nine rules of a theme', () => {
    expect(highlightThemeCss('one-dark').split('\n')).toEqual([
      '.hljs{color:#abb2bf;background:#282c34;}',
      '.hljs-comment,.hljs-quote{color:#5c6370;font-style:italic;}',
      '.hljs-keyword,.hljs-selector-tag,.hljs-literal{color:#c678dd;}',
      '.hljs-string,.hljs-regexp,.hljs-addition{color:#98c379;}',
      '.hljs-number,.hljs-symbol{color:#d19a66;}',
      '.hljs-title,.hljs-section,.hljs-title.function_{color:#61afef;}',
      '.hljs-title.class_,.hljs-type,.hljs-built_in{color:#e5c07b;}',
      '.hljs-meta,.hljs-attr{color:#5c6370;}',
      '.hljs-deletion{color:#ef4444;}',
    ]);
  });

  it.each(['', 'nope', 'VELMORA-LIGHT'])('gives the default theme for the unknown id %j', (id) => {
    expect(findHighlightTheme(id).id).toBe('velmora-light');
    expect(highlightThemeCss(id)).toBe(highlightThemeCss('velmora-light'));
    expect(highlightThemeCss(id).startsWith('.hljs{color:#18181b;background:#f6f7f9;}\n')).toBe(true);
  });

  it('keeps the picker order with the default first', () => {
    expect(highlightThemes.map((t) => t.id)).toEqual(['velmora-light', 'github-light', 'velmora-dark', 'one-dark']);
    expect(defaultHighlightThemeId).toBe(highlightThemes[0]!.id);
  });
});

describe('withHighlightCss', () => {
  it.each([
    ['an empty text', '', 'github-light', `<style>${highlightThemeCss('github-light')}</style>`],
    ['plain HTML', '<p>x</p>', 'one-dark', `<style>${highlightThemeCss('one-dark')}</style><p>x</p>`],
    ['a style element anywhere', '<p>x</p><style>p{}</style>', 'one-dark', '<p>x</p><style>p{}</style>'],
    ['a capitalised style tag with attributes', '<p>x</p>\n<STYLE media="print">', 'one-dark', '<p>x</p>\n<STYLE media="print">'],
    ['"<style" whose ">" comes much later', '<style <style <p>x</p>', 'one-dark', '<style <style <p>x</p>'],
    ['"<style" with no ">" after it', '<p>x</p><style <style', 'one-dark', `<style>${highlightThemeCss('one-dark')}</style><p>x</p><style <style`],
  ])('%s', (_label, html, id, expected) => {
    expect(withHighlightCss(html, id)).toBe(expected);
  });
});

describe('stored theme id', () => {
  const KEY = 'markdown-highlight-theme';

  function fakeStorage(initial: Record<string, string> = {}, { failWrites = false } = {}) {
    const items = new Map(Object.entries(initial));
    return {
      items,
      getItem: (key: string) => items.get(key) ?? null,
      setItem: (key: string, value: string) => {
        if (failWrites) throw new Error('QuotaExceededError');
        items.set(key, value);
      },
    };
  }

  // The storage layer reads the page's window.localStorage.
  const stubStorage = (storage: unknown) => vi.stubGlobal('window', { localStorage: storage });

  afterEach(() => vi.unstubAllGlobals());

  it.each([
    ['nothing stored', {}, 'velmora-light'],
    ['an empty text', { [KEY]: '' }, 'velmora-light'],
    ['an unknown id', { [KEY]: 'solarized' }, 'velmora-light'],
    ['a JSON-quoted id', { [KEY]: '"one-dark"' }, 'velmora-light'],
    ['a known id', { [KEY]: 'one-dark' }, 'one-dark'],
  ])('loads the default for %s', (_label, initial, expected) => {
    stubStorage(fakeStorage(initial));
    expect(loadHighlightThemeId()).toBe(expected);
  });

  it('loads the default when storage is missing or throws', () => {
    stubStorage(undefined);
    expect(loadHighlightThemeId()).toBe('velmora-light');
    stubStorage({
      getItem: () => {
        throw new Error('SecurityError');
      },
    });
    expect(loadHighlightThemeId()).toBe('velmora-light');
  });

  it('saves known ids as plain text and ignores unknown ones', () => {
    const storage = fakeStorage({ [KEY]: 'github-light' });
    stubStorage(storage);
    saveHighlightThemeId('no-such-theme');
    expect(storage.items.get(KEY)).toBe('github-light');
    saveHighlightThemeId('velmora-dark');
    expect(storage.items.get(KEY)).toBe('velmora-dark');
    expect(loadHighlightThemeId()).toBe('velmora-dark');
  });

  it('leaves a refused write to the storage layer to report', () => {
    const failures: unknown[] = [];
    setStorageFailureListener((failure) => failures.push(failure));
    try {
      stubStorage(fakeStorage({}, { failWrites: true }));
      expect(() => saveHighlightThemeId('one-dark')).not.toThrow();
      expect(failures).toMatchObject([{ key: KEY, reason: 'write-failed' }]);
    } finally {
      setStorageFailureListener(null);
    }
  });
});
