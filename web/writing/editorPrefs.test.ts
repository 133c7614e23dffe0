// @vitest-environment jsdom
import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { setStorageFailureListener, storageKeys } from '../host/storage';
import { defaultEditorPrefs, editorFonts, loadEditorPrefs, useEditorPrefs, type EditorPrefs } from './editorPrefs';

beforeEach(() => localStorage.clear());
afterEach(() => setStorageFailureListener(null));

describe('loadEditorPrefs', () => {
  const stored: Array<[string, string, keyof EditorPrefs, string | number]> = [
    ['font size above the limit', storageKeys.markdownEditorFontSize, 'fontSize', 28],
    ['font size rounded then raised to the limit', storageKeys.markdownEditorFontSize, 'fontSize', 12],
    ['font size of letters', storageKeys.markdownEditorFontSize, 'fontSize', 15],
    ['font size of the empty text', storageKeys.markdownEditorFontSize, 'fontSize', 12],
    ['a negative width', storageKeys.markdownEditorWidth, 'maxWidth', 0],
    ['a wide width has no upper limit', storageKeys.markdownEditorWidth, 'maxWidth', 1000],
    ['a width with a unit', storageKeys.markdownEditorWidth, 'maxWidth', 0],
    ['a narrow sidebar', storageKeys.markdownSidebarWidth, 'sidebarWidth', 160],
    ['a wide sidebar', storageKeys.markdownSidebarWidth, 'sidebarWidth', 480],
    ['a half rounds upward', storageKeys.markdownSidebarWidth, 'sidebarWidth', 240],
    ['a font that is no offered id', storageKeys.markdownEditorFont, 'fontFamily', 'Comic Sans'],
    ['the empty font text', storageKeys.markdownEditorFont, 'fontFamily', ''],
  ];
  const texts = ['40', '11.6', 'abc', '', '-5', '1000', '12px', '100', '600', '239.5', 'Comic Sans', ''];
  it.each(stored.map((row, i) => [...row, texts[i]!] as const))('%s', (_name, key, field, expected, text) => {
    localStorage.setItem(key, text);
    expect(loadEditorPrefs()[field]).toBe(expected);
  });

  it('gives the defaults when nothing is stored', () => {
    expect(loadEditorPrefs()).toEqual({ fontFamily: editorFonts[0]!.id, fontSize: 15, maxWidth: 0, sidebarWidth: 240 });
  });
});

describe('useEditorPrefs', () => {
  it('writes only the key that changed, and nothing for an equal value', () => {
    const { result } = renderHook(() => useEditorPrefs());
    act(() => result.current.update('fontSize', 15));
    expect(localStorage.length).toBe(0);
    act(() => result.current.update('fontSize', 16));
    expect(result.current.prefs.fontSize).toBe(16);
    expect(localStorage.getItem(storageKeys.markdownEditorFontSize)).toBe('16');
    expect(localStorage.length).toBe(1);
  });

  it('stores the width toggle as 760, then 0', () => {
    const { result } = renderHook(() => useEditorPrefs());
    act(() => result.current.update('maxWidth', 760));
    expect(localStorage.getItem(storageKeys.markdownEditorWidth)).toBe('760');
    act(() => result.current.update('maxWidth', 0));
    expect(localStorage.getItem(storageKeys.markdownEditorWidth)).toBe('0');
  });

  it('reset brings back the defaults', () => {
    localStorage.setItem(storageKeys.markdownEditorFont, 'serif');
    localStorage.setItem(storageKeys.markdownSidebarWidth, '300');
    const { result } = renderHook(() => useEditorPrefs());
    act(() => result.current.reset());
    expect(result.current.prefs).toEqual(defaultEditorPrefs);
    expect(loadEditorPrefs()).toEqual(defaultEditorPrefs);
  });

  it('keeps a change for the run when the write is refused', () => {
    const failures: string[] = [];
    setStorageFailureListener((f) => failures.push(f.key));
    const { result } = renderHook(() => useEditorPrefs());
    const setItem = Storage.prototype.setItem;
    Storage.prototype.setItem = () => {
      throw new Error('quota');
    };
    try {
      act(() => result.current.update('fontFamily', 'serif'));
    } finally {
      Storage.prototype.setItem = setItem;
    }
    expect(result.current.prefs.fontFamily).toBe('serif');
    expect(failures).toEqual([storageKeys.markdownEditorFont]);
  });
});
