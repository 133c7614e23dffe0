// The one place that touches the page's local storage. Nothing here throws:
// a read that cannot be done gives the caller's fallback, a write that cannot
// be done answers false and is reported to the single registered listener.
import { useCallback, useEffect, useState } from 'react';
import { compactJsonText } from './compactJson';
import { beforeStorageWrite, flushDeferredWrite, flushDeferredWrites } from './deferredWrites';

// Writes held back by their owner until a burst of changes is over.
export { deferWrite, flushDeferredWrite, flushDeferredWrites } from './deferredWrites';

export type StorageFailureReason = 'unavailable' | 'write-failed';

export interface StorageFailure {
  key: string;
  reason: StorageFailureReason;
  /** Only with "write-failed": the refusal's message. */
  detail?: string;
}

export type StorageFailureListener = (failure: StorageFailure) => void;

export const storageKeys = {
  markdownAppTheme: 'markdown-app-theme',
  markdownAutosaveLatest: 'markdown-autosave-latest',
  markdownCodeSnippets: 'markdown-code-snippets',
  markdownEditorFont: 'markdown-editor-font',
  markdownEditorFontSize: 'markdown-editor-font-size',
  markdownEditorWidth: 'markdown-editor-width',
  markdownFavorites: 'markdown-favorites',
  markdownHighlightTheme: 'markdown-highlight-theme',
  markdownRecentFiles: 'markdown-recent-files',
  markdownShortcuts: 'markdown-shortcuts',
  markdownSidebarWidth: 'markdown-sidebar-width',
  markdownToolbarConfig: 'markdown-toolbar-config',
  markdownVersionsPrefix: 'markdown-versions-',
  markdownWelcomed: 'markdown-welcomed',
  velmoraAccountApi: 'velmora-account-api',
  // Legacy only: the account token now lives in the secret store; the
  // account client moves a value found here once and removes the key.
  velmoraAccountToken: 'awzynjm-rhtppwk-xgrwi',
  velmoraAiConfig: 'velmora-ai-config',
  velmoraAppMode: 'velmora-app-mode',
  velmoraBlockAssets: 'velmora-block-assets',
  velmoraCustomStyles: 'velmora-custom-styles',
  velmoraErrorLog: 'velmora-error-log',
  velmoraErrorLogMeta: 'velmora-error-log-meta',
  velmoraModeLayout: 'velmora-mode-layout',
  velmoraPlatformTarget: 'velmora-platform-target',
  velmoraPlatformTemplate: 'velmora-platform-template',
  velmoraPublishRail: 'velmora-publish-rail',
  velmoraTheme: 'velmora-theme',
  velmoraWorkspace: 'velmora-workspace',
  velmoraWorkspaceSnapshots: 'velmora-workspace-snapshots',
  velmoraWorkspaceKeyframes: 'velmora-workspace-keyframes',
  velmoraCanvasTemplates: 'velmora-canvas-templates',
  velmoraCanvasBoards: 'velmora-canvas-boards',
  velmoraCanvasViews: 'velmora-canvas-views',
  velmoraCanvasVersions: 'velmora-canvas-versions',
  velmoraDetailHistory: 'velmora-detail-history',
  velmoraUpdateCheck: 'velmora-update-check',
} as const;

export type StorageKeyName = keyof typeof storageKeys;

/** How each key's value is written; "none" keys are declared but unused. */
export type StorageValueForm = 'none' | 'text' | 'number' | 'json';

export const storageKeyForms: Readonly<Record<StorageKeyName, StorageValueForm>> = {
  markdownAppTheme: 'none',
  markdownAutosaveLatest: 'json',
  markdownCodeSnippets: 'json',
  markdownEditorFont: 'text',
  markdownEditorFontSize: 'number',
  markdownEditorWidth: 'number',
  markdownFavorites: 'json',
  markdownHighlightTheme: 'text',
  markdownRecentFiles: 'json',
  markdownShortcuts: 'none',
  markdownSidebarWidth: 'number',
  markdownToolbarConfig: 'json',
  markdownVersionsPrefix: 'json',
  markdownWelcomed: 'none',
  velmoraAccountApi: 'text',
  velmoraAccountToken: 'text',
  velmoraAiConfig: 'json',
  velmoraAppMode: 'text',
  velmoraBlockAssets: 'json',
  velmoraCustomStyles: 'none',
  velmoraErrorLog: 'json',
  velmoraErrorLogMeta: 'json',
  velmoraModeLayout: 'json',
  velmoraPlatformTarget: 'text',
  velmoraPlatformTemplate: 'json',
  velmoraPublishRail: 'none',
  velmoraTheme: 'text',
  velmoraWorkspace: 'json',
  velmoraWorkspaceSnapshots: 'json',
  velmoraWorkspaceKeyframes: 'json',
  velmoraCanvasTemplates: 'json',
  velmoraCanvasBoards: 'json',
  velmoraCanvasViews: 'json',
  velmoraCanvasVersions: 'json',
  velmoraDetailHistory: 'json',
  velmoraUpdateCheck: 'json',
};

/** Autosave drafts: the prefix + the file path, or the whole unsaved key. */
export const draftKeyPrefix = 'velmora-draft-';
export const draftKeyUnsaved = 'velmora-draft-unsaved';

export function draftKeyForPath(path: string | null | undefined): string {
  return path ? draftKeyPrefix + path : draftKeyUnsaved;
}

/** Old key -> the key that replaces it. */
export const legacyStorageKeys: ReadonlyMap<string, string> = new Map([
  ['toolbar-config', storageKeys.markdownToolbarConfig],
]);

let failureListener: StorageFailureListener | null = null;

export function setStorageFailureListener(listener: StorageFailureListener | null): void {
  failureListener = listener ?? null;
}

export function reportStorageFailure(failure: StorageFailure): void {
  const listener = failureListener;
  if (!listener) return;
  try {
    listener(failure);
  } catch {
    // A faulty listener must not disturb the caller of the write.
  }
}

function store(): Storage | null {
  try {
    if (typeof window === 'undefined') return null;
    const s = window.localStorage;
    return s ? s : null;
  } catch {
    return null;
  }
}

export function isStorageAvailable(): boolean {
  return store() !== null;
}

export function storageGet(key: string): string | null {
  // A value held in memory is the key's value: it goes to storage before any reader looks.
  flushDeferredWrite(key);
  const s = store();
  if (!s) return null;
  try {
    return s.getItem(key);
  } catch {
    return null;
  }
}

function describeThrown(err: unknown): string {
  if (err instanceof Error) return err.message;
  // DOMException is an Error in browsers but not always in test environments.
  if (err && typeof err === 'object' && typeof (err as { message?: unknown }).message === 'string') {
    return (err as { message: string }).message;
  }
  try {
    return String(err);
  } catch {
    return 'unknown error';
  }
}

export interface StorageWriteOptions {
  /** False: a refusal is answered but not reported (the caller reported it already). Default true. */
  report?: boolean;
  /** The key a refusal is reported under, when the value is a piece of what another key holds. */
  reportAs?: string;
  /**
   * True: no write when the key holds exactly this text already (a short
   * text is compared; a long one is written all the same). For the settings
   * written back at start, normalised, in the first frame: such a write
   * changes nothing, yet the engine still spends up to most of a millisecond
   * on it.
   */
  unlessHeld?: boolean;
}

// Values up to this long are compared with what the key holds (`unlessHeld`):
// reading back a longer one costs more than its write.
const unchangedCheckChars = 4096;

function alreadyHolds(s: Storage, key: string, value: string): boolean {
  if (value.length > unchangedCheckChars) return false;
  try {
    return s.getItem(key) === value;
  } catch {
    return false;
  }
}

export function storageSet(key: string, value: string, { report = true, reportAs = key, unlessHeld = false }: StorageWriteOptions = {}): boolean {
  beforeStorageWrite(key);
  const s = store();
  if (!s) {
    if (report) reportStorageFailure({ key: reportAs, reason: 'unavailable' });
    return false;
  }
  if (unlessHeld && alreadyHolds(s, key, value)) return true;
  try {
    s.setItem(key, value);
    return true;
  } catch (err) {
    if (report) reportStorageFailure({ key: reportAs, reason: 'write-failed', detail: describeThrown(err) });
    return false;
  }
}

/** The stored keys that start with the prefix, in no particular order; none when storage cannot be read. */
export function storageKeysWithPrefix(prefix: string): string[] {
  flushDeferredWrites();
  const s = store();
  if (!s) return [];
  const keys: string[] = [];
  try {
    for (let i = 0; i < s.length; i++) {
      const key = s.key(i);
      if (key !== null && key.startsWith(prefix)) keys.push(key);
    }
  } catch {
    // What was listed before the failure is all there is.
  }
  return keys;
}

export function storageRemove(key: string): void {
  beforeStorageWrite(key);
  const s = store();
  if (!s) return;
  try {
    s.removeItem(key);
  } catch {
    // Removals are best effort and never reported.
  }
}

export function storageGetString(key: string, fallback: string): string {
  const v = storageGet(key);
  return v === null ? fallback : v;
}

export function storageSetString(key: string, value: string): boolean {
  return storageSet(key, value);
}

export function storageGetNumber(key: string, fallback: number): number {
  const v = storageGet(key);
  if (v === null) return fallback;
  // Number() reads the whole text (so "12px" fails) and ignores surrounding
  // white space; an empty text reads as 0 on purpose.
  const n = Number(v);
  return Number.isFinite(n) ? n : fallback;
}

export function storageSetNumber(key: string, value: number): boolean {
  return storageSet(key, String(value));
}

export function storageGetJson<T = unknown>(key: string, fallback: T): T {
  const v = storageGet(key);
  if (v === null) return fallback;
  try {
    return JSON.parse(v) as T;
  } catch {
    return fallback;
  }
}

export interface JsonWriteOptions extends StorageWriteOptions {
  /** Written in the form WebKit counts smallest (`compactJsonText`); reads back the same value. */
  compact?: boolean;
}

export function storageSetJson(key: string, value: unknown, options: JsonWriteOptions = {}): boolean {
  const report = options.report ?? true;
  let text: string | undefined;
  try {
    text = JSON.stringify(value);
  } catch (err) {
    // A value that cannot be serialised (a cycle, a BigInt) is a refused write.
    if (report) reportStorageFailure({ key, reason: 'write-failed', detail: describeThrown(err) });
    return false;
  }
  if (text === undefined) {
    if (report) reportStorageFailure({ key, reason: 'write-failed', detail: 'value has no JSON form' });
    return false;
  }
  return storageSet(key, options.compact === true ? compactJsonText(text) : text, options);
}

export function localVersionsKeyForPath(path: string): string {
  return storageKeys.markdownVersionsPrefix + path;
}

export function migrateLegacyStorageKeys(): string[] {
  const lines: string[] = [];
  const s = store();
  if (!s) return lines;
  try {
    for (const [oldKey, newKey] of legacyStorageKeys) {
      const oldValue = s.getItem(oldKey);
      if (oldValue === null) continue;
      if (s.getItem(newKey) === null) {
        s.setItem(newKey, oldValue);
        lines.push(`${oldKey} -> ${newKey}`);
      }
      s.removeItem(oldKey);
      lines.push(`${oldKey} (removed)`);
    }
  } catch {
    // A storage error ends the move quietly with what was done so far.
  }
  return lines;
}

export function useStoredString(key: string, defaultValue: string): [string, (value: string) => void] {
  const [value, setValue] = useState<string>(() => storageGet(key) ?? defaultValue);

  useEffect(() => {
    if (typeof window === 'undefined') return;
    const onStorage = (event: StorageEvent) => {
      // key null means the whole store was cleared; newValue null a removal.
      if (event.key !== key || event.newValue === null) return;
      setValue(event.newValue);
    };
    window.addEventListener('storage', onStorage);
    return () => window.removeEventListener('storage', onStorage);
  }, [key]);

  const set = useCallback(
    (next: string) => {
      setValue(next);
      storageSet(key, next);
    },
    [key],
  );

  return [value, set];
}
