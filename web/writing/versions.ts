// Every save leaves a copy of the text in local storage, one short list per
// document path, newest first, so the writer can go back to an earlier save.
// The copies of all files together keep within one budget, oldest out first,
// so that they never take the room the drafts of unsaved text need.
import { webkitStorageBytes } from '../host/compactJson';
import {
  storageGetJson,
  storageKeys,
  storageKeysWithPrefix,
  storageRemove,
  storageSetJson,
} from '../host/storage';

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

/**
 * What the versions of every file together may take of the store, in the
 * bytes WebKit counts (its quota is 5 MiB): the rest stays free for drafts,
 * which hold text that is nowhere else.
 */
export const localVersionsBudgetBytes = 1_500_000;

const stored = (v: LocalVersion) => ({ at: v.at, name: v.name, content: v.content });

function storeList(key: string, list: LocalVersion[], report: boolean): boolean {
  // Written with the keys in a fixed order.
  return storageSetJson(key, list.map(stored), { report });
}

// --- the budget across files ------------------------------------------------------

interface HeldList {
  key: string;
  list: LocalVersion[];
  /** Per version: its JSON length and whether it holds a character beyond Latin-1. */
  sizes: number[];
  wide: boolean[];
  changed: boolean;
}

function holdList(key: string, list: LocalVersion[], changed = false): HeldList {
  const sizes: number[] = [];
  const wide: boolean[] = [];
  for (const v of list) {
    const text = JSON.stringify(stored(v));
    sizes.push(text.length);
    wide.push(webkitStorageBytes(text) > text.length);
  }
  return { key, list, sizes, wide, changed };
}

// The stored text of a list is held in 16 bits, two bytes a character, as
// soon as one of its versions needs it.
function costOf(held: HeldList): number {
  if (held.list.length === 0) return 0;
  const chars = held.sizes.reduce((sum, n) => sum + n + 1, 1) + held.key.length;
  return held.wide.some(Boolean) ? chars * 2 : chars;
}

function readLists(exceptKey: string | null): HeldList[] {
  const lists: HeldList[] = [];
  for (const key of storageKeysWithPrefix(storageKeys.markdownVersionsPrefix)) {
    if (key === exceptKey) continue;
    const value = storageGetJson<unknown>(key, []);
    lists.push(holdList(key, Array.isArray(value) ? value.filter(isVersion).slice(0, maxLocalVersions) : []));
  }
  return lists;
}

/** Drops the oldest version of all the lists (but a list's `keep` first ones); false when none is left to drop. */
function dropOldest(lists: HeldList[], keep: (held: HeldList) => number): boolean {
  let found: HeldList | null = null;
  for (const held of lists) {
    if (held.list.length <= keep(held)) continue;
    const last = held.list[held.list.length - 1];
    if (found === null || last.at < found.list[found.list.length - 1].at) found = held;
  }
  if (found === null) return false;
  found.list = found.list.slice(0, -1);
  found.sizes = found.sizes.slice(0, -1);
  found.wide = found.wide.slice(0, -1);
  found.changed = true;
  return true;
}

function writeBack(lists: HeldList[]): void {
  for (const held of lists) {
    if (!held.changed) continue;
    // An emptied list frees its key; reading a missing key gives the empty list.
    if (held.list.length === 0) storageRemove(held.key);
    else storeList(held.key, held.list, false);
    held.changed = false;
  }
}

/**
 * Makes room for unsaved text: drops the oldest local versions across all
 * files until at least `bytes` are freed (at least one version). False when
 * there was none to drop.
 */
export function dropOldestLocalVersions(bytes: number): boolean {
  const lists = readLists(null);
  const before = lists.reduce((sum, held) => sum + costOf(held), 0);
  let dropped = false;
  while (before - lists.reduce((sum, held) => sum + costOf(held), 0) < bytes && dropOldest(lists, () => 0)) dropped = true;
  writeBack(lists);
  return dropped;
}

/**
 * Records the text unless the newest version already holds exactly it.
 * The oldest versions of any file leave until all lists fit the budget; a
 * text that alone exceeds it is not kept. Returns the list now in force,
 * stored or not.
 */
export function addLocalVersion(path: string | null | undefined, content: string, name: string): LocalVersion[] {
  const key = localVersionsKey(path);
  const list = loadLocalVersions(path);
  if (list.length > 0 && list[0].content === content) return list;
  const own = holdList(key, [{ at: Date.now(), name, content }, ...list].slice(0, maxLocalVersions), true);
  if (costOf(holdList(key, own.list.slice(0, 1))) > localVersionsBudgetBytes) return list;
  const lists = [own, ...readLists(key)];
  const total = () => lists.reduce((sum, held) => sum + costOf(held), 0);
  const keepNewest = (held: HeldList) => (held === own ? 1 : 0);
  while (total() > localVersionsBudgetBytes && dropOldest(lists, keepNewest));
  writeBack(lists.slice(1));
  // The store may be full of other things: older versions go before this one is given up.
  let written = storeList(key, own.list, false);
  while (!written && dropOldest(lists, keepNewest)) {
    writeBack(lists.slice(1));
    written = storeList(key, own.list, false);
  }
  if (!written) storeList(key, own.list, true);
  return own.list;
}

export function deleteLocalVersion(path: string | null | undefined, at: number): LocalVersion[] {
  const next = loadLocalVersions(path).filter((v) => v.at !== at);
  storeList(localVersionsKey(path), next, true);
  return next;
}

const two = (n: number) => String(n).padStart(2, '0');

/** Local date and minute: "2024-03-03 09:05". */
export function formatVersionTime(ms: number): string {
  const d = new Date(ms);
  return `${String(d.getFullYear()).padStart(4, '0')}-${two(d.getMonth() + 1)}-${two(d.getDate())} ${two(d.getHours())}:${two(d.getMinutes())}`;
}
