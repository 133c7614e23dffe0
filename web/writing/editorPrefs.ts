// The writing view modes and the editor preferences: font, size, line width
// and the sidebar's width, each under a storage key of its own, read once at
// start.
import { useCallback, useRef, useState } from 'react';
import { storageGetNumber, storageGetString, storageKeys, storageSetNumber, storageSetString } from '../host/storage';
import type { ViewMode } from '../shell/shellMode';
import { clamp } from '../shell/Splitter';

export type { ViewMode };

export interface ViewModeRow {
  id: ViewMode;
  label: string;
}

/** In the order of the status bar's switch. */
export const viewModes: readonly ViewModeRow[] = [
  { id: 'write', label: '编辑' },
  { id: 'split', label: '分屏' },
  { id: 'preview', label: '预览' },
];

export interface EditorPrefs {
  /** A CSS font-family list. */
  fontFamily: string;
  /** Pixels; the editor's line height is 1.75 times it. */
  fontSize: number;
  /** Pixels; 0 means no limit. */
  maxWidth: number;
  sidebarWidth: number;
}

export type EditorPrefKey = keyof EditorPrefs;

export interface EditorFont {
  id: string;
  label: string;
}

export const editorFonts: readonly EditorFont[] = [
  { id: "'Microsoft YaHei', 'PingFang SC', sans-serif", label: '系统默认' },
  { id: "'JetBrains Mono', 'Cascadia Code', Consolas, monospace", label: '等宽' },
  { id: "Georgia, 'Times New Roman', serif", label: '衬线' },
  { id: "'Source Han Serif SC', 'Songti SC', serif", label: '思源宋体' },
];

/** The sizes offered; the limits below apply to stored values only. */
export const editorFontSizes: readonly number[] = [13, 14, 15, 16, 18, 20, 22];
export const minEditorFontSize = 12;
export const maxEditorFontSize = 28;
export const editorLineHeight = 1.75;
export const sidebarWidthLimits = { min: 160, max: 480 } as const;

export const defaultEditorPrefs: Readonly<EditorPrefs> = Object.freeze({
  fontFamily: editorFonts[0]!.id,
  fontSize: 15,
  maxWidth: 0,
  sidebarWidth: 240,
});

const prefKeys: Record<EditorPrefKey, string> = {
  fontFamily: storageKeys.markdownEditorFont,
  fontSize: storageKeys.markdownEditorFontSize,
  maxWidth: storageKeys.markdownEditorWidth,
  sidebarWidth: storageKeys.markdownSidebarWidth,
};

// Halves round upward (11.5 -> 12, -0.5 -> 0).
const rounded = (key: EditorPrefKey) => Math.round(storageGetNumber(prefKeys[key], defaultEditorPrefs[key] as number));

/** Any stored font text is used as it stands; numbers are rounded and held within their limits. */
export function loadEditorPrefs(): EditorPrefs {
  return {
    fontFamily: storageGetString(prefKeys.fontFamily, defaultEditorPrefs.fontFamily),
    fontSize: clamp(rounded('fontSize'), minEditorFontSize, maxEditorFontSize),
    maxWidth: Math.max(0, rounded('maxWidth')),
    sidebarWidth: clamp(rounded('sidebarWidth'), sidebarWidthLimits.min, sidebarWidthLimits.max),
  };
}

function store(key: EditorPrefKey, value: string | number): void {
  if (key === 'fontFamily') storageSetString(prefKeys[key], String(value));
  else storageSetNumber(prefKeys[key], Number(value));
}

export interface EditorPrefsHolder {
  prefs: EditorPrefs;
  /**
   * Writes only the key that changed; a value equal to the held one writes
   * nothing. A function gets the value held at the moment of the call (a drag
   * reports faster than the page draws).
   */
  update: (key: EditorPrefKey, value: string | number | ((held: string | number) => string | number)) => void;
  /** Back to the defaults, writing the keys that differ from them. */
  reset: () => void;
}

function withValue(prefs: EditorPrefs, key: EditorPrefKey, value: string | number): EditorPrefs {
  const next = key === 'fontFamily' ? String(value) : Number(value);
  if (prefs[key] === next) return prefs;
  store(key, next);
  return { ...prefs, [key]: next };
}

/**
 * The preference holder. A refused write is reported by the storage layer;
 * the preference still changes for the rest of the run.
 */
export function useEditorPrefs(): EditorPrefsHolder {
  const [prefs, setPrefs] = useState(loadEditorPrefs);
  // The held values, so that a write happens once per change and never
  // inside a state updater (which React may call twice).
  const held = useRef(prefs);
  const commit = useCallback((next: EditorPrefs) => {
    if (next === held.current) return;
    held.current = next;
    setPrefs(next);
  }, []);
  const update = useCallback<EditorPrefsHolder['update']>(
    (key, value) => commit(withValue(held.current, key, typeof value === 'function' ? value(held.current[key]) : value)),
    [commit],
  );
  const reset = useCallback(() => {
    let next = held.current;
    for (const key of Object.keys(prefKeys) as EditorPrefKey[]) next = withValue(next, key, defaultEditorPrefs[key]);
    commit(next);
  }, [commit]);
  return { prefs, update, reset };
}
