// The root component's keys: one ordered table of key combinations and
// handlers, and the command palette's key beside it. A combination is
// "mod+shift+s"-style text; "mod" is Command on Mac platforms and Ctrl
// elsewhere. Dialogs close on Escape through the modal layer (modal.ts).
import { useEffect, useRef, type Dispatch, type SetStateAction } from 'react';
import type { ShellMode } from './shellMode';

export type ShortcutHandler = (event: KeyboardEvent) => void;
/** Tried in insertion order; the first combination that matches wins. */
export type ShortcutMap = Record<string, ShortcutHandler>;

function platformText(): string {
  if (typeof navigator === 'undefined') return '';
  return navigator.platform ?? '';
}

export function isMacPlatform(platform: string = platformText()): boolean {
  return platform.toLowerCase().includes('mac');
}

type KeyState = Pick<KeyboardEvent, 'key' | 'ctrlKey' | 'metaKey' | 'shiftKey' | 'altKey'>;

export function matchesShortcut(event: KeyState, combination: string, platform: string = platformText()): boolean {
  const parts = combination.toLowerCase().split('+');
  const key = parts[parts.length - 1];
  const mods = new Set(parts.slice(0, -1));
  // Only the platform's own modifier is compared; the other one is ignored.
  const mod = isMacPlatform(platform) ? event.metaKey : event.ctrlKey;
  if (mods.has('mod') !== mod) return false;
  if (mods.has('shift') !== event.shiftKey) return false;
  if (mods.has('alt') !== event.altKey) return false;
  return typeof event.key === 'string' && event.key.toLowerCase() === key;
}

export interface ShortcutScope {
  composing?: boolean;
  overlayOpen: boolean;
  shellMode: ShellMode;
  presenting?: boolean;
}

export function allowsEditShortcuts({ composing = false, overlayOpen, shellMode }: ShortcutScope): boolean {
  if (composing || overlayOpen) return false;
  return shellMode === 'writing' || shellMode === 'publish';
}

export function shortcutScopeActive(scope: string, { composing = false, overlayOpen, shellMode, presenting = false }: ShortcutScope): boolean {
  if (composing) return false;
  if (scope === 'global') return true;
  if (scope === 'present') return presenting;
  if (overlayOpen) return false;
  if (scope === 'editor') return shellMode === 'writing';
  return shellMode === 'publish';
}

/**
 * Installs the map as one bubble-phase keydown listener on the window. The
 * caller may hand a new map on every render. Events of an input-method
 * composition, and events an earlier handler already prevented (a dialog's
 * Escape), are left alone.
 */
export function useShortcuts(map: ShortcutMap, enabled = true): void {
  const mapRef = useRef(map);
  mapRef.current = map;

  useEffect(() => {
    if (!enabled) return;
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.isComposing || event.defaultPrevented) return;
      for (const [combination, handler] of Object.entries(mapRef.current)) {
        if (matchesShortcut(event, combination)) {
          handler(event);
          return;
        }
      }
    };
    window.addEventListener('keydown', onKeyDown);
    return () => window.removeEventListener('keydown', onKeyDown);
  }, [enabled]);
}

export interface ShortcutActions {
  handleSave: () => unknown;
  saveDocumentAs: () => unknown;
  handleOpen: () => unknown;
  handleNew: () => unknown;
  /** Absent until the editor offers them: their keys are then left to the browser. */
  bold?: () => unknown;
  italic?: () => unknown;
  link?: () => unknown;
  undo: () => unknown;
  redo: () => unknown;
  setFindOpen: (open: boolean) => void;
  setShellMode: (mode: ShellMode) => void;
  paletteOpen: boolean;
  setPaletteOpen: (open: boolean) => void;
  findOpen: boolean;
  /** Focus mode hides the control that turned it on, so Escape leaves it as well. */
  focusMode?: boolean;
  setFocusMode?: (on: boolean) => void;
  /** The writing mode with no overlay open. */
  editorShortcutsActive: boolean;
  /** The writing or publish mode with no overlay open. */
  editShortcutsActive: boolean;
}

/**
 * The root component's map, in matching order. An entry whose condition is
 * false does nothing and leaves the key to the browser (a field's own undo
 * inside a dialog, for example).
 */
export function buildShortcutMap(a: ShortcutActions): ShortcutMap {
  const always = (run: () => unknown): ShortcutHandler => (event) => {
    event.preventDefault();
    void run();
  };
  const when = (active: boolean, run: (() => unknown) | undefined): ShortcutHandler => (event) => {
    if (!active || !run) return;
    event.preventDefault();
    void run();
  };
  return {
    'mod+s': always(a.handleSave),
    'mod+shift+s': always(a.saveDocumentAs),
    'mod+o': always(a.handleOpen),
    'mod+n': always(a.handleNew),
    'mod+b': when(a.editorShortcutsActive, a.bold),
    'mod+i': when(a.editorShortcutsActive, a.italic),
    'mod+k': when(a.editorShortcutsActive, a.link),
    'mod+f': when(a.editorShortcutsActive, () => a.setFindOpen(true)),
    'mod+z': when(a.editShortcutsActive, a.undo),
    'mod+shift+z': when(a.editShortcutsActive, a.redo),
    'mod+y': when(a.editShortcutsActive, a.redo),
    'mod+1': always(() => a.setShellMode('assistant')),
    'mod+2': always(() => a.setShellMode('writing')),
    'mod+3': always(() => a.setShellMode('publish')),
    escape: (event) => {
      if (a.paletteOpen) {
        event.preventDefault();
        a.setPaletteOpen(false);
      } else if (a.findOpen) {
        event.preventDefault();
        a.setFindOpen(false);
      } else if (a.focusMode && a.setFocusMode) {
        event.preventDefault();
        a.setFocusMode(false);
      }
    },
  };
}

// The command palette's key has a listener of its own, apart from the map: it
// acts in every mode, whatever else is open or held.

type PaletteKeyState = Pick<KeyboardEvent, 'key' | 'ctrlKey' | 'metaKey' | 'shiftKey'>;

/** Ctrl or Cmd (either, on every platform) with Shift and K in either case. */
export function isPaletteKey(event: PaletteKeyState): boolean {
  return (event.ctrlKey || event.metaKey) && event.shiftKey && typeof event.key === 'string' && event.key.toLowerCase() === 'k';
}

/** Toggles the palette on its key. */
export function usePaletteKey(setPaletteOpen: Dispatch<SetStateAction<boolean>>): void {
  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (!isPaletteKey(event)) return;
      event.preventDefault();
      setPaletteOpen((open) => !open);
    };
    window.addEventListener('keydown', onKeyDown);
    return () => window.removeEventListener('keydown', onKeyDown);
  }, [setPaletteOpen]);
}

export interface ShortcutHintKeys {
  bold?: unknown;
  italic?: unknown;
  link?: unknown;
  /** The find bar exists to open. */
  find: boolean;
}

/** The welcome dialog's line of keys, naming only those that do something now. */
export function welcomeShortcutHint({ bold, italic, link, find }: ShortcutHintKeys): string {
  const keys = ['Ctrl+S 保存', 'Ctrl+O 打开', 'Ctrl+N 新建'];
  if (bold && italic) keys.push('Ctrl+B/I 加粗斜体');
  if (link) keys.push('Ctrl+K 链接');
  if (find) keys.push('Ctrl+F 查找');
  keys.push('Ctrl+Z 撤销');
  return '快捷键：' + keys.join(' · ');
}
