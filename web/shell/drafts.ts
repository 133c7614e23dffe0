// Drafts: the open document is copied into local storage 1.2 s after each
// change, one key per file path and one key per document without a path, so
// that unsaved work outlives a crash or a discarded close. At start one draft
// that still holds unsaved work is offered in place of the welcome document;
// the others wait in storage and are offered beside whatever is open.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { defaultFileName, fileBaseName, loadRecentFiles } from './recentFiles';
import { draftKeyForPath, draftKeyPrefix, draftKeyUnsaved, storageGetJson, storageKeys, storageKeysWithPrefix, storageRemove } from '../host/storage';
import { asRecord, forgetStoredDrafts, readStoredDraft, removeStoredDraft, sweepDraftParts, writeStoredDraft } from './draftStore';
import { webkitQuotaBytes, webkitStorageBytes } from '../host/compactJson';
import { dropOldestLocalVersions } from '../writing/versions';
import { textFingerprint } from './textFingerprint';

export { textFingerprint };

export interface Draft {
  path: string | null;
  name: string;
  content: string;
  savedAt: number;
  /** The text differed from the document's disk text when it was written. */
  dirty: boolean;
  /**
   * `textFingerprint` of the disk text the draft was measured against. Lets a
   * restore tell whether the file still holds what was on disk then; drafts
   * written before it was kept have none.
   */
  diskHash?: string;
}

export const autosaveDelayMs = 1200;
export const migratedDraftLine = '未保存草稿已接上新版存储';

/** Untitled documents beyond the first keep their drafts under this prefix and a number of their own. */
export const extraUntitledKeyPrefix = draftKeyUnsaved + '-';

function draftFromRecord(record: Record<string, unknown>): Draft {
  return {
    path: typeof record.path === 'string' && record.path !== '' ? record.path : null,
    name: typeof record.name === 'string' ? record.name : '',
    content: record.content as string,
    savedAt: typeof record.savedAt === 'number' ? record.savedAt : 0,
    dirty: record.dirty === true,
    ...(typeof record.diskHash === 'string' ? { diskHash: record.diskHash } : {}),
  };
}

function isRestorable(draft: Draft | null): draft is Draft {
  return draft !== null && draft.dirty && draft.content.trim() !== '';
}

export function readDraftAt(key: string): Draft | null {
  const record = readStoredDraft(key);
  if (!record || typeof record.content !== 'string') return null;
  return draftFromRecord(record);
}

function restorableDraftAt(key: string): Draft | null {
  const draft = readDraftAt(key);
  return isRestorable(draft) ? draft : null;
}

// --- which key the open document writes to -------------------------------------

// Several documents without a path can have unsaved work at once (one left
// from an earlier run, one started now). The one open here writes under a key
// that holds no one else's unsaved work: the shared key when it is free, else
// a key of its own. Chosen at start; a new untitled document after a file
// chooses again, one that replaces untitled text keeps the key of that text.
let untitledKey: string | null = null;
let extraKeyCount = 0;

function freeUntitledKey(): string {
  if (restorableDraftAt(draftKeyUnsaved) === null) return draftKeyUnsaved;
  for (;;) {
    extraKeyCount += 1;
    const key = `${extraUntitledKeyPrefix}${Date.now().toString(36)}${extraKeyCount}`;
    if (readDraftAt(key) === null) return key;
  }
}

function currentUntitledKey(): string {
  if (untitledKey === null) untitledKey = freeUntitledKey();
  return untitledKey;
}

/** The key of the open document's draft: its path's key, or the untitled key of this page. */
export function draftKey(path: string | null | undefined): string {
  return path ? draftKeyForPath(path) : currentUntitledKey();
}

/** A new document without a path replaces the open one (whose path is given). */
export function startUntitledDocument(replacedPath: string | null): void {
  // Untitled text that is replaced was given up by the user; its key is reused.
  if (replacedPath !== null) untitledKey = freeUntitledKey();
}

/** The open document is now the untitled draft stored under the key. */
export function adoptUntitledDraftKey(key: string): void {
  untitledKey = key;
}

export function readDraft(path: string | null | undefined): Draft | null {
  return readDraftAt(draftKey(path));
}

export function restorableDraft(path: string | null | undefined): Draft | null {
  const draft = readDraft(path);
  return isRestorable(draft) ? draft : null;
}

export function removeDraft(path: string | null | undefined): void {
  removeStoredDraft(draftKey(path));
}

export type DraftWrite = 'written' | 'removed' | 'refused';

/** The draft holds the document's text (or has nothing to hold). */
export function draftIsSafe(outcome: DraftWrite): boolean {
  return outcome !== 'refused';
}

// A draft the store refused once is not offered to it again, nor reported
// again, while it is not smaller: a document too large for local storage
// would otherwise cost a full serialisation and raise the alert after every
// pause in typing.
const refusedLength = new Map<string, number>();

/**
 * Mirrors the document into its draft. A text without unsaved changes has
 * nothing to restore, so its draft is removed rather than written again:
 * drafts of every file ever opened would otherwise pile up until the store
 * refuses writes.
 */
export function writeDraft(path: string | null | undefined, text: string, diskText: string, now: number = Date.now()): DraftWrite {
  const key = draftKey(path);
  if (text === diskText) {
    removeStoredDraft(key);
    refusedLength.delete(key);
    return 'removed';
  }
  const refused = refusedLength.get(key);
  if (refused !== undefined && text.length >= refused) return 'refused';
  const normalizedPath = path ? path : null;
  const draft: Draft = {
    path: normalizedPath,
    name: normalizedPath ? fileBaseName(normalizedPath) : defaultFileName,
    content: text,
    savedAt: now,
    dirty: true,
    diskHash: textFingerprint(diskText),
  };
  // Unsaved text comes before copies of saved text: when the store is full,
  // the oldest local versions make room for the draft.
  // A draft larger than the whole store would not fit however many went.
  const bytes = webkitStorageBytes(text);
  let stored = writeStoredDraft(key, draft, { report: false, now });
  while (!stored && bytes < webkitQuotaBytes && dropOldestLocalVersions(bytes)) {
    stored = writeStoredDraft(key, draft, { report: false, now });
  }
  // Reported once per document: a later refusal of a smaller text stays quiet.
  if (!stored && refused === undefined) stored = writeStoredDraft(key, draft, { report: true, now });
  if (!stored) {
    refusedLength.set(key, text.length);
    return 'refused';
  }
  refusedLength.delete(key);
  return 'written';
}

// --- drafts waiting beside the open document ------------------------------------

export interface StoredDraft {
  key: string;
  draft: Draft;
}

/** Every restorable draft but the one under `exceptKey`, newest first. */
export function waitingDrafts(exceptKey: string): StoredDraft[] {
  const found: StoredDraft[] = [];
  for (const key of storageKeysWithPrefix(draftKeyPrefix)) {
    if (key === exceptKey) continue;
    const draft = restorableDraftAt(key);
    if (draft) found.push({ key, draft });
  }
  return found.sort((a, b) => b.draft.savedAt - a.draft.savedAt);
}

export function removeDraftAt(key: string): void {
  removeStoredDraft(key);
  refusedLength.delete(key);
}

/** Whether a stored draft key belongs to a document without a path. */
export function isUntitledDraftKey(key: string): boolean {
  return key === draftKeyUnsaved || key.startsWith(extraUntitledKeyPrefix);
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
  const key = draftKeyForPath(path);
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
  writeStoredDraft(key, draft, { report: true, now });
  return draft;
}

// --- the start-up choice ------------------------------------------------------------

export interface StartupChoice {
  path: string | null;
  draft: Draft | null;
  migrated: Draft | null;
}

export interface StartupOptions {
  /** The file the program was started with: it comes first, and no draft is restored in its place. */
  startFile?: string | null;
}

function legacyAsDraft(record: Record<string, unknown>): Draft {
  const d = draftFromRecord(record);
  return { ...d, name: d.name || (d.path ? fileBaseName(d.path) : defaultFileName) };
}

/** The start-up choice computed from storage. Prefer `startupChoice`, which computes it once per page. */
export function computeStartupChoice({ startFile = null }: StartupOptions = {}): StartupChoice {
  sweepDraftParts();
  const migrated = migrateLegacyAutosave();
  if (startFile) {
    untitledKey = freeUntitledKey();
    return { path: null, draft: null, migrated };
  }
  const legacy: Draft | Record<string, unknown> | null = migrated ?? readLegacyAutosave();
  const legacyPath =
    legacy && typeof legacy.path === 'string' && legacy.path !== '' ? (legacy.path as string) : null;
  const candidate = legacyPath ?? loadRecentFiles()[0]?.path ?? null;

  let draft = restorableDraftAt(draftKeyForPath(candidate));
  if (!draft && legacy && typeof legacy.content === 'string' && legacy.content.trim() !== '') {
    draft = migrated ?? legacyAsDraft(legacy as Record<string, unknown>);
  }
  // When the candidate file has nothing to offer, untitled work is offered.
  if (!draft && candidate !== null) draft = restorableDraftAt(draftKeyUnsaved);

  // A restored untitled draft goes on under its key; otherwise untitled work
  // waiting under the shared key keeps it.
  untitledKey = draft && draft.path === null ? draftKeyUnsaved : freeUntitledKey();
  return { path: draft ? draft.path : null, draft, migrated };
}

let computed: StartupChoice | null = null;

/** Computed once per page, before the root component's first render. */
export function startupChoice(options: StartupOptions = {}): StartupChoice {
  if (computed === null) computed = computeStartupChoice(options);
  return computed;
}

/** Forgets the page's start-up choice and draft keys (for tests). */
export function resetDraftSession(): void {
  computed = null;
  untitledKey = null;
  refusedLength.clear();
  forgetStoredDrafts();
}

export interface InitialDocument {
  doc: string;
  diskText: string;
  filePath: string | null;
  draftRestored: boolean;
  /** The restored draft's fingerprint of the disk text it was measured against, when it kept one. */
  restoredDiskHash?: string;
}

export function initialDocumentState(choice: StartupChoice, welcome: string): InitialDocument {
  if (choice.draft) {
    // A restored draft counts as unsaved: its disk text is empty.
    const restored = { doc: choice.draft.content, diskText: '', filePath: choice.path, draftRestored: true };
    return choice.draft.diskHash === undefined ? restored : { ...restored, restoredDiskHash: choice.draft.diskHash };
  }
  return { doc: welcome, diskText: welcome, filePath: null, draftRestored: false };
}

// --- autosave -------------------------------------------------------------------------

export interface DraftSource {
  doc: string;
  filePath: string | null;
  diskText: string;
}

export interface AutosaveOptions extends DraftSource {
  setSavedAt: (at: number) => void;
  /** The document now, ahead of the render (an edit of this very task): what `flush` writes. */
  live?: () => DraftSource;
  /**
   * When the text was typed, if before the render that brings it (a long
   * document's typing reaches the root once it pauses): the draft's delay
   * counts from the key, not from the render.
   */
  typedAt?: (text: string) => number | null;
}

export interface Autosave {
  /** Drops the pending write (the banner's buttons, so a removed draft is not written back unchanged). */
  cancelPending: () => void;
  /** Writes the draft of the latest text now (a close must not wait for the delay). */
  flush: () => DraftWrite;
  /**
   * The document was saved under the path with the text: a write or flush
   * before the next render measures against them, so it never puts the
   * saved text back under the key the document had before.
   */
  noteSaved: (filePath: string | null, diskText: string) => void;
}

/**
 * Writes the draft 1.2 s after the last change of the text, the path or the
 * disk text; the first timer starts with the first render. The page going
 * away (a reload, the window closing) writes it at once. The time of the
 * last write is reported only when the draft then holds the text.
 */
export function useAutosave({ doc, filePath, diskText, setSavedAt, live, typedAt }: AutosaveOptions): Autosave {
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const latest = useRef({ doc, filePath, diskText, setSavedAt, live, typedAt });
  latest.current = { doc, filePath, diskText, setSavedAt, live, typedAt };

  const handle = useRef<Autosave | null>(null);
  if (handle.current === null) {
    const cancelPending = () => {
      if (timer.current !== null) clearTimeout(timer.current);
      timer.current = null;
    };
    handle.current = {
      cancelPending,
      flush: () => {
        cancelPending();
        const now = Date.now();
        const { setSavedAt: report } = latest.current;
        const { doc: text, filePath: path, diskText: disk } = latest.current.live?.() ?? latest.current;
        const outcome = writeDraft(path, text, disk, now);
        if (draftIsSafe(outcome)) report(now);
        return outcome;
      },
      noteSaved: (path, disk) => {
        latest.current = { ...latest.current, filePath: path, diskText: disk };
      },
    };
  }
  const { flush } = handle.current;

  useEffect(() => {
    const typed = latest.current.typedAt?.(doc) ?? null;
    const waited = typed === null ? 0 : Math.min(autosaveDelayMs, Math.max(0, Date.now() - typed));
    timer.current = setTimeout(() => {
      timer.current = null;
      flush();
    }, autosaveDelayMs - waited);
    return () => {
      if (timer.current !== null) clearTimeout(timer.current);
      timer.current = null;
    };
  }, [doc, filePath, diskText, flush]);

  useEffect(() => {
    // Also without a write waiting: an edit of this very task has none yet.
    const leave = () => void flush();
    const hidden = () => document.visibilityState === 'hidden' && leave();
    const events: Array<[EventTarget, string, () => void]> = [[window, 'pagehide', leave], [window, 'beforeunload', leave], [document, 'visibilitychange', hidden]];
    for (const [target, name, listener] of events) target.addEventListener(name, listener);
    return () => events.forEach(([target, name, listener]) => target.removeEventListener(name, listener));
  }, [flush]);

  return handle.current;
}

// --- the restored-draft banner's two buttons ------------------------------------------

export interface DraftBannerOptions {
  filePath: string | null;
  setDraftRestored: (shown: boolean) => void;
  /** Resolves true when the empty document replaced the current one. */
  handleNew: () => Promise<boolean>;
  autosave: Pick<Autosave, 'cancelPending'>;
}

/**
 * "知道了": only the strip goes. The text is still unsaved, so its draft
 * stays until the text is saved or given up on purpose ("丢掉这份").
 */
export function acknowledgeRestoredDraft({ setDraftRestored }: DraftBannerOptions): void {
  setDraftRestored(false);
  // The record an earlier version left was moved into the draft keys at start.
  removeLegacyAutosave();
}

/** "丢掉这份": a new empty document (asked first); once it replaced the text, the draft is gone. */
export async function discardRestoredDraft({ filePath, handleNew }: DraftBannerOptions): Promise<void> {
  const key = draftKey(filePath);
  if (!(await handleNew())) return;
  removeLegacyAutosave();
  removeDraftAt(key);
}

// --- the drafts offered beside the open document ----------------------------------------

export interface WaitingDrafts {
  list: StoredDraft[];
  /** Reads the store again (after one was opened or deleted). */
  refresh: () => void;
}

/** The restorable drafts other than the open document's, read again whenever its key changes. */
export function useWaitingDrafts(currentKey: string): WaitingDrafts {
  const [round, setRound] = useState(0);
  const list = useMemo(() => waitingDrafts(currentKey), [currentKey, round]);
  const refresh = useCallback(() => setRound((n) => n + 1), []);
  return { list, refresh };
}
