// Drafts: the open document is copied into local storage 1.2 s after each
// change, one key per file path and one shared key for documents without a
// path, so that unsaved work outlives a crash or a discarded close. At start
// one draft that still holds unsaved work is offered in place of the welcome
// document.
import { useEffect, useRef } from 'react';
import { defaultFileName, fileBaseName, loadRecentFiles } from './recentFiles';
import { draftKeyForPath, draftKeyUnsaved, storageGetJson, storageKeys, storageRemove, storageSetJson } from '../host/storage';

export interface Draft {
  path: string | null;
  name: string;
  content: string;
  savedAt: number;
  /** The text differed from the document's disk text when it was written. */
  dirty: boolean;
}

export const autosaveDelayMs = 1200;
export const migratedDraftLine = '未保存草稿已接上新版存储';

export function draftKey(path: string | null | undefined): string {
  return draftKeyForPath(path);
}

function asRecord(value: unknown): Record<string, unknown> | null {
  return typeof value === 'object' && value !== null && !Array.isArray(value) ? (value as Record<string, unknown>) : null;
}

function draftFromRecord(record: Record<string, unknown>): Draft {
  return {
    path: typeof record.path === 'string' && record.path !== '' ? record.path : null,
    name: typeof record.name === 'string' ? record.name : '',
    content: record.content as string,
    savedAt: typeof record.savedAt === 'number' ? record.savedAt : 0,
    dirty: record.dirty === true,
  };
}

export function readDraft(path: string | null | undefined): Draft | null {
  const record = asRecord(storageGetJson<unknown>(draftKey(path), null));
  if (!record || typeof record.content !== 'string') return null;
  return draftFromRecord(record);
}

function isRestorable(draft: Draft | null): draft is Draft {
  return draft !== null && draft.dirty && draft.content.trim() !== '';
}

export function restorableDraft(path: string | null | undefined): Draft | null {
  const draft = readDraft(path);
  return isRestorable(draft) ? draft : null;
}

export function removeDraft(path: string | null | undefined): void {
  storageRemove(draftKey(path));
}

// The keys whose stored draft this page may replace: the one offered at
// start and those it wrote itself. The shared key of documents without a
// path is the one that several documents compete for; unsaved work under it
// that was never offered is left for the next start.
const ownedKeys = new Set<string>();

function mayReplace(key: string): boolean {
  if (key !== draftKeyUnsaved || ownedKeys.has(key)) return true;
  const record = asRecord(storageGetJson<unknown>(key, null));
  if (!record || typeof record.content !== 'string') return true;
  return !isRestorable(draftFromRecord(record));
}

export type DraftWrite = 'written' | 'removed' | 'kept-other' | 'refused';

/**
 * Mirrors the document into its draft. A text without unsaved changes has
 * nothing to restore, so its draft is removed rather than written again:
 * drafts of every file ever opened would otherwise pile up until the store
 * refuses writes.
 */
export function writeDraft(path: string | null | undefined, text: string, diskText: string, now: number = Date.now()): DraftWrite {
  return storeDraft(path, text, text !== diskText, now);
}

function storeDraft(path: string | null | undefined, text: string, dirty: boolean, now: number): DraftWrite {
  const key = draftKey(path);
  if (!mayReplace(key)) return 'kept-other';
  if (!dirty) {
    storageRemove(key);
    ownedKeys.add(key);
    return 'removed';
  }
  const normalizedPath = path ? path : null;
  const draft: Draft = {
    path: normalizedPath,
    name: normalizedPath ? fileBaseName(normalizedPath) : defaultFileName,
    content: text,
    savedAt: now,
    dirty: true,
  };
  if (!storageSetJson(key, draft)) return 'refused';
  ownedKeys.add(key);
  return 'written';
}

// --- the record an earlier version left -------------------------------------------

export function readLegacyAutosave(): Record<string, unknown> | null {
  const record = asRecord(storageGetJson<unknown>(storageKeys.markdownAutosaveLatest, null));
  return record && typeof record.content === 'string' ? record : null;
}

export function removeLegacyAutosave(): void {
  storageRemove(storageKeys.markdownAutosaveLatest);
}

export function migrateLegacyAutosave(now: number = Date.now()): Draft | null {
  const record = asRecord(storageGetJson<unknown>(storageKeys.markdownAutosaveLatest, null));
  removeLegacyAutosave();
  if (!record || typeof record.content !== 'string' || record.content.trim() === '' || record.dirty !== true) return null;
  const path = typeof record.path === 'string' && record.path !== '' ? record.path : null;
  const key = draftKey(path);
  // Whatever is already there wins, restorable or not.
  if (storageGetJson<unknown>(key, undefined) !== undefined) return null;
  const name =
    typeof record.name === 'string' && record.name !== ''
      ? record.name
      : path && fileBaseName(path) !== ''
        ? fileBaseName(path)
        : defaultFileName;
  const draft: Draft = {
    path,
    name,
    content: record.content,
    savedAt: typeof record.savedAt === 'number' ? record.savedAt : now,
    dirty: true,
  };
  storageSetJson(key, draft);
  return draft;
}

// --- the start-up choice ------------------------------------------------------------

export interface StartupChoice {
  path: string | null;
  draft: Draft | null;
  migrated: Draft | null;
}

function legacyAsDraft(record: Record<string, unknown>): Draft {
  const d = draftFromRecord(record);
  return { ...d, name: d.name || (d.path ? fileBaseName(d.path) : defaultFileName) };
}

/** The start-up choice computed from storage. Prefer `startupChoice`, which computes it once per page. */
export function computeStartupChoice(): StartupChoice {
  const migrated = migrateLegacyAutosave();
  const legacy: Draft | Record<string, unknown> | null = migrated ?? readLegacyAutosave();
  const legacyPath =
    legacy && typeof legacy.path === 'string' && legacy.path !== '' ? (legacy.path as string) : null;
  const candidate = legacyPath ?? loadRecentFiles()[0]?.path ?? null;

  let draft = restorableDraft(candidate);
  if (!draft && legacy && typeof legacy.content === 'string' && legacy.content.trim() !== '') {
    draft = migrated ?? legacyAsDraft(legacy as Record<string, unknown>);
  }
  // Untitled work waits under one shared key; when the candidate file has
  // nothing to offer it is offered instead of being overwritten unseen.
  if (!draft && candidate !== null) draft = restorableDraft(null);

  if (draft) ownedKeys.add(draftKey(draft.path));
  return { path: draft ? draft.path : null, draft, migrated };
}

let computed: StartupChoice | null = null;

/** Computed once per page, before the root component's first render. */
export function startupChoice(): StartupChoice {
  if (computed === null) computed = computeStartupChoice();
  return computed;
}

/** Forgets the page's start-up choice and owned keys (for tests). */
export function resetDraftSession(): void {
  computed = null;
  ownedKeys.clear();
}

export interface InitialDocument {
  doc: string;
  diskText: string;
  filePath: string | null;
  draftRestored: boolean;
}

export function initialDocumentState(choice: StartupChoice, welcome: string): InitialDocument {
  if (choice.draft) {
    // A restored draft counts as unsaved: its disk text is empty.
    return { doc: choice.draft.content, diskText: '', filePath: choice.path, draftRestored: true };
  }
  return { doc: welcome, diskText: welcome, filePath: null, draftRestored: false };
}

// --- autosave -------------------------------------------------------------------------

export interface AutosaveOptions {
  doc: string;
  filePath: string | null;
  diskText: string;
  setSavedAt: (at: number) => void;
}

export interface Autosave {
  /** Drops the pending write (the banner's buttons, so a removed draft is not written back unchanged). */
  cancelPending: () => void;
}

/**
 * Writes the draft 1.2 s after the last change of the text, the path or the
 * disk text; the first timer starts with the first render.
 */
export function useAutosave({ doc, filePath, diskText, setSavedAt }: AutosaveOptions): Autosave {
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const setSavedAtRef = useRef(setSavedAt);
  setSavedAtRef.current = setSavedAt;

  useEffect(() => {
    timer.current = setTimeout(() => {
      timer.current = null;
      const now = Date.now();
      writeDraft(filePath, doc, diskText, now);
      // The age shown is that of the attempt, accepted or not.
      setSavedAtRef.current(now);
    }, autosaveDelayMs);
    return () => {
      if (timer.current !== null) clearTimeout(timer.current);
      timer.current = null;
    };
  }, [doc, filePath, diskText]);

  const cancel = useRef<Autosave | null>(null);
  if (cancel.current === null) {
    cancel.current = {
      cancelPending: () => {
        if (timer.current !== null) clearTimeout(timer.current);
        timer.current = null;
      },
    };
  }
  return cancel.current;
}

// --- the restored-draft banner's two buttons ------------------------------------------

export interface DraftBannerOptions {
  filePath: string | null;
  setDraftRestored: (shown: boolean) => void;
  /** Resolves true when the empty document replaced the current one. */
  handleNew: () => Promise<boolean>;
  autosave: Autosave;
}

/** "知道了": the text stays, still unsaved; its draft goes until the next change writes it again. */
export function acknowledgeRestoredDraft({ filePath, setDraftRestored, autosave }: DraftBannerOptions): void {
  setDraftRestored(false);
  autosave.cancelPending();
  removeLegacyAutosave();
  removeDraft(filePath);
}

/** "丢掉这份": a new empty document (asked first); once it replaced the text, the draft is gone. */
export async function discardRestoredDraft({ filePath, handleNew }: DraftBannerOptions): Promise<void> {
  const path = filePath;
  if (!(await handleNew())) return;
  removeLegacyAutosave();
  removeDraft(path);
}
