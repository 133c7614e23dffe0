// Every save leaves a copy of the text in local storage, one short list per
// document path, newest first, so the writer can go back to an earlier save.
import { storageGetJson, storageKeys, storageSetJson } from '../host/storage';

export interface LocalVersion {
  /** When it was recorded (ms since the epoch); also what a deletion names. */
  at: number;
  /** The file name at the time; kept for information only. */
  name: string;
  content: string;
}

export const maxLocalVersions = 20;

/** The path exactly as the shell holds it; a document without one shares the "unsaved" list. */
export function localVersionsKey(path: string | null | undefined): string {
  return storageKeys.markdownVersionsPrefix + (path ? path : 'unsaved');
}

function isVersion(value: unknown): value is LocalVersion {
  if (typeof value !== 'object' || value === null) return false;
  const v = value as Record<string, unknown>;
  return typeof v.at === 'number' && typeof v.content === 'string';
}

export function loadLocalVersions(path: string | null | undefined): LocalVersion[] {
  const stored = storageGetJson<unknown>(localVersionsKey(path), []);
  if (!Array.isArray(stored)) return [];
  return stored.filter(isVersion).slice(0, maxLocalVersions);
}

function storeVersions(path: string | null | undefined, list: LocalVersion[]): void {
  // Written with the keys in a fixed order; a refusal reaches the storage alert.
  storageSetJson(
    localVersionsKey(path),
    list.map((v) => ({ at: v.at, name: v.name, content: v.content })),
  );
}

/**
 * Records the text unless the newest version already holds exactly it.
 * Returns the list now in force, stored or not.
 */
export function addLocalVersion(path: string | null | undefined, content: string, name: string): LocalVersion[] {
  const list = loadLocalVersions(path);
  if (list.length > 0 && list[0].content === content) return list;
  const next = [{ at: Date.now(), name, content }, ...list].slice(0, maxLocalVersions);
  storeVersions(path, next);
  return next;
}

export function deleteLocalVersion(path: string | null | undefined, at: number): LocalVersion[] {
  const next = loadLocalVersions(path).filter((v) => v.at !== at);
  storeVersions(path, next);
  return next;
}

const two = (n: number) => String(n).padStart(2, '0');

/** Local date and minute: "2024-03-03 09:05". */
export function formatVersionTime(ms: number): string {
  const d = new Date(ms);
  return `${String(d.getFullYear()).padStart(4, '0')}-${two(d.getMonth() + 1)}-${two(d.getDate())} ${two(d.getHours())}:${two(d.getMinutes())}`;
}
