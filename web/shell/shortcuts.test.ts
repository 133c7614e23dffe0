// @vitest-environment jsdom
import { cleanup, renderHook } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  allowsEditShortcuts,
  buildShortcutMap,
  isPaletteKey,
  matchesShortcut,
  shortcutScopeActive,
  useShortcuts,
  type ShortcutActions,
} from './shortcuts';

afterEach(cleanup);

const key = (k: string, mods: Partial<Record<'ctrlKey' | 'metaKey' | 'shiftKey' | 'altKey', boolean>> = {}) => ({
  key: k,
  ctrlKey: false,
  metaKey: false,
  shiftKey: false,
  altKey: false,
  ...mods,
});

describe('matchesShortcut', () => {
  it.each([
    ['Win32', key('s', { ctrlKey: true }), 'mod+s', true],
    ['Win32', key('s', { ctrlKey: true, metaKey: true }), 'mod+s', true],
    ['MacIntel', key('s', { ctrlKey: true }), 'mod+s', false],
    ['MacIntel', key('s', { metaKey: true, ctrlKey: true }), 'mod+s', true],
    ['Win32', key('Z', { ctrlKey: true, shiftKey: true }), 'mod+shift+z', true],
    ['Win32', key('z', { ctrlKey: true, shiftKey: true }), 'mod+z', false],
    ['Win32', key('z', { ctrlKey: true, altKey: true }), 'mod+z', false],
    ['Win32', key('Escape'), 'escape', true],
    ['Win32', key('Escape', { ctrlKey: true }), 'escape', false],
    ['Linux x86_64', key('1', { ctrlKey: true }), 'MOD+1', true],
  ])('%s %j vs %s -> %s', (platform, event, combo, expected) => {
    expect(matchesShortcut(event, combo, platform)).toBe(expected);
  });
});

describe('scopes', () => {
  it.each([
    [{ shellMode: 'writing', overlayOpen: false }, true, true],
    [{ shellMode: 'publish', overlayOpen: false }, true, false],
    [{ shellMode: 'assistant', overlayOpen: false }, false, false],
    [{ shellMode: 'writing', overlayOpen: true }, false, false],
    [{ shellMode: 'writing', overlayOpen: false, composing: true }, false, false],
  ] as const)('%j: edit %s, editor %s', (scope, edit, editor) => {
    expect(allowsEditShortcuts(scope)).toBe(edit);
    expect(shortcutScopeActive('editor', scope)).toBe(editor);
  });

  it('global acts over overlays, present only while presenting', () => {
    expect(shortcutScopeActive('global', { shellMode: 'assistant', overlayOpen: true })).toBe(true);
    expect(shortcutScopeActive('present', { shellMode: 'publish', overlayOpen: true, presenting: true })).toBe(true);
    expect(shortcutScopeActive('canvas', { shellMode: 'publish', overlayOpen: false })).toBe(true);
  });
});

function actions(over: Partial<ShortcutActions> = {}): ShortcutActions {
  return {
    handleSave: vi.fn(),
    saveDocumentAs: vi.fn(),
    handleOpen: vi.fn(),
    handleNew: vi.fn(),
    bold: vi.fn(),
    italic: vi.fn(),
    link: vi.fn(),
    undo: vi.fn(),
    redo: vi.fn(),
    setFindOpen: vi.fn(),
    setShellMode: vi.fn(),
    paletteOpen: false,
    setPaletteOpen: vi.fn(),
    findOpen: false,
    editorShortcutsActive: true,
    editShortcutsActive: true,
    ...over,
  };
}

function press(k: string, mods: Parameters<typeof key>[1] = {}): KeyboardEvent {
  const event = new KeyboardEvent('keydown', { key: k, cancelable: true, bubbles: true, ...mods });
  window.dispatchEvent(event);
  return event;
}

describe('the keyboard map', () => {
  it('file keys act over an overlay; editing keys leave the key alone when out of scope', () => {
    const a = actions({ editorShortcutsActive: false, editShortcutsActive: false });
    renderHook(() => useShortcuts(buildShortcutMap(a)));
    expect(press('s', { ctrlKey: true }).defaultPrevented).toBe(true);
    expect(a.handleSave).toHaveBeenCalledTimes(1);
    expect(press('b', { ctrlKey: true }).defaultPrevented).toBe(false);
    expect(press('z', { ctrlKey: true }).defaultPrevented).toBe(false);
    expect(a.bold).not.toHaveBeenCalled();
    expect(a.undo).not.toHaveBeenCalled();
  });

  it('a formatting key the editor does not offer yet is left to the browser', () => {
    const a = actions({ bold: undefined });
    renderHook(() => useShortcuts(buildShortcutMap(a)));
    expect(press('b', { ctrlKey: true }).defaultPrevented).toBe(false);
    expect(press('i', { ctrlKey: true }).defaultPrevented).toBe(true);
  });

  it('redo answers to mod+shift+z and mod+y; save as is not taken for save', () => {
    const a = actions();
    renderHook(() => useShortcuts(buildShortcutMap(a)));
    press('Z', { ctrlKey: true, shiftKey: true });
    press('y', { ctrlKey: true });
    press('S', { ctrlKey: true, shiftKey: true });
    expect(a.redo).toHaveBeenCalledTimes(2);
    expect(a.saveDocumentAs).toHaveBeenCalledTimes(1);
    expect(a.handleSave).not.toHaveBeenCalled();
  });

  it('skips keys an earlier handler prevented and keys of a composition', () => {
    const a = actions();
    renderHook(() => useShortcuts(buildShortcutMap(a)));
    const early = (e: KeyboardEvent) => e.preventDefault();
    window.addEventListener('keydown', early, true);
    press('s', { ctrlKey: true });
    window.removeEventListener('keydown', early, true);
    window.dispatchEvent(new KeyboardEvent('keydown', { key: 's', ctrlKey: true, isComposing: true }));
    expect(a.handleSave).not.toHaveBeenCalled();
  });

  it('Escape closes the palette first, then the find bar, else leaves the key', () => {
    const both = actions({ paletteOpen: true, findOpen: true });
    const { unmount } = renderHook(() => useShortcuts(buildShortcutMap(both)));
    press('Escape');
    expect(both.setPaletteOpen).toHaveBeenCalledWith(false);
    expect(both.setFindOpen).not.toHaveBeenCalled();
    unmount();
    const focus = actions({ focusMode: true, setFocusMode: vi.fn() });
    const second = renderHook(() => useShortcuts(buildShortcutMap(focus)));
    press('Escape');
    expect(focus.setFocusMode).toHaveBeenCalledWith(false);
    second.unmount();
    const none = actions();
    renderHook(() => useShortcuts(buildShortcutMap(none)));
    expect(press('Escape').defaultPrevented).toBe(false);
  });
});

const paletteEvent = (init: Partial<KeyboardEvent>) => ({ key: '', ctrlKey: false, metaKey: false, shiftKey: false, altKey: false, ...init }) as KeyboardEvent;

describe('isPaletteKey', () => {
  it.each([
    [{ key: 'K', ctrlKey: true, shiftKey: true }, true],
    [{ key: 'k', metaKey: true, shiftKey: true }, true],
    [{ key: 'K', ctrlKey: true, shiftKey: true, altKey: true }, true],
    [{ key: 'k', ctrlKey: true }, false],
    [{ key: 'K', shiftKey: true }, false],
    [{ key: 'j', ctrlKey: true, shiftKey: true }, false],
  ])('%j -> %s', (init, expected) => expect(isPaletteKey(paletteEvent(init))).toBe(expected));
});
