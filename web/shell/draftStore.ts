// Where a draft lives in local storage. A short draft is one JSON record under
// its key, as drafts always were. A long one would cost the page's thread a
// write of the whole text after every pause in typing (local storage has no
// asynchronous write), so its text is kept in parts under keys of their own,
// and the record under the draft's key (its head) names them in order: a
// pause then writes only the parts that changed and the small head.
//
// A part's key is written once and never again: changed text goes under new
// keys, the head is written after them, and only then are the parts the old
// head named removed. Whenever the page stops, the head names complete parts
// of one version (the previous one until the new head is written, the new
// one after); parts no head names are swept at the next start.
import { draftKeyPrefix, storageGet, storageKeysWithPrefix, storageRemove, storageSet, storageSetJson } from '../host/storage';

export const draftPartKeyPrefix = 'velmora-draftpart-';
/** Texts shorter than this many code units are kept whole in the one record. */
export const draftPartsFrom = 128 * 1024;
/** The length a new part is cut to. */
export const draftPartLength = 64 * 1024;
// A change makes at least this much text new, so parts do not crumble with edits.
const shortestPart = 16 * 1024;
// A part no head names is swept only when it is older than this: another
// window of the program may be between writing its parts and its head.
const orphanAgeMs = 60_000;

interface Part {
  key: string;
  text: string;
}

type PartRef = [key: string, length: number];

/** What this page last wrote or read under a draft key: the head as stored, and the parts it names. */
const known = new Map<string, { head: string; parts: Part[] }>();
let partCount = 0;

export function asRecord(value: unknown): Record<string, unknown> | null {
  return typeof value === 'object' && value !== null && !Array.isArray(value) ? (value as Record<string, unknown>) : null;
}

function parseRecord(text: string | null): Record<string, unknown> | null {
  if (text === null) return null;
  try {
    return asRecord(JSON.parse(text));
  } catch {
    return null;
  }
}

function partRefs(record: Record<string, unknown> | null): PartRef[] {
  const parts = record?.parts;
  if (!Array.isArray(parts)) return [];
  return parts.filter(
    (p): p is PartRef => Array.isArray(p) && typeof p[0] === 'string' && p[0].startsWith(draftPartKeyPrefix) && typeof p[1] === 'number',
  );
}

function newPartKey(now: number): string {
  partCount += 1;
  return `${draftPartKeyPrefix}${now.toString(36)}-${partCount.toString(36)}-${Math.random().toString(36).slice(2, 8)}`;
}

function partTime(key: string): number {
  return parseInt(key.slice(draftPartKeyPrefix.length).split('-')[0] ?? '', 36);
}

/**
 * The draft record under the key, its text put together from its parts; null
 * when there is none, it cannot be read, or a part it names is missing or not
 * of the length it had (the text is then not the one written).
 */
export function readStoredDraft(key: string): Record<string, unknown> | null {
  const head = storageGet(key);
  const record = parseRecord(head);
  if (!record || head === null) return null;
  if (typeof record.content === 'string' || !Array.isArray(record.parts)) return record;
  const refs = record.parts as unknown[];
  const parts: Part[] = [];
  for (const ref of partRefs(record)) {
    const text = storageGet(ref[0]);
    if (text === null || text.length !== ref[1]) return null;
    parts.push({ key: ref[0], text });
  }
  if (parts.length !== refs.length) return null;
  known.set(key, { head, parts });
  return { ...record, content: parts.map((p) => p.text).join('') };
}

/** The parts the head stored under the key names now (those this page knows without reading them again). */
function storedParts(key: string): { parts: Part[]; keys: string[] } {
  const head = storageGet(key);
  const mine = known.get(key);
  if (mine && mine.head === head) return { parts: mine.parts, keys: mine.parts.map((p) => p.key) };
  known.delete(key);
  return { parts: [], keys: partRefs(parseRecord(head)).map((r) => r[0]) };
}

function cutPoint(text: string, at: number): number {
  // Never between the two halves of a surrogate pair: each part stays a well-formed text.
  const code = text.charCodeAt(at - 1);
  return code >= 0xd800 && code <= 0xdbff ? at + 1 : at;
}

/**
 * The text as parts: those of the previous parts it still holds unchanged at
 * its start and at its end are kept, the text between them is cut into new
 * parts (without a key yet).
 */
export function planParts(text: string, previous: readonly Part[]): Array<{ key: string | null; text: string }> {
  let first = 0;
  let start = 0;
  while (first < previous.length && text.startsWith(previous[first].text, start)) start += previous[first++].text.length;
  let last = previous.length;
  let end = text.length;
  while (last > first && end - previous[last - 1].text.length >= start && text.endsWith(previous[last - 1].text, end)) {
    end -= previous[--last].text.length;
  }
  while (end > start && end - start < shortestPart && (first > 0 || last < previous.length)) {
    if (first > 0) start -= previous[--first].text.length;
    else end += previous[last++].text.length;
  }
  const fresh: Array<{ key: null; text: string }> = [];
  const count = Math.max(1, Math.round((end - start) / draftPartLength));
  let from = start;
  for (let i = 1; i <= count && from < end; i++) {
    const to = i === count ? end : Math.min(end, cutPoint(text, start + Math.round(((end - start) * i) / count)));
    if (to > from) fresh.push({ key: null, text: text.slice(from, to) });
    from = to;
  }
  return [...previous.slice(0, first), ...fresh, ...previous.slice(last)];
}

export interface StoredDraftWrite {
  /** False: a refusal is answered but not reported. */
  report: boolean;
  now?: number;
}

/**
 * Writes the draft record (whose `content` is its text) under the key: whole
 * when short, else as changed parts and a head. False when the store refused
 * it; the draft stored before is then still whole and still readable.
 */
export function writeStoredDraft<T extends { content: string }>(key: string, record: T, { report, now = Date.now() }: StoredDraftWrite): boolean {
  const before = storedParts(key);
  const text = record.content;
  if (text.length < draftPartsFrom) {
    if (!storageSetJson(key, record, { report })) return false;
    known.delete(key);
    before.keys.forEach(storageRemove);
    return true;
  }
  const planned = planParts(text, before.parts);
  const written: string[] = [];
  const parts: Part[] = [];
  for (const part of planned) {
    if (part.key !== null) {
      parts.push({ key: part.key, text: part.text });
      continue;
    }
    const partKey = newPartKey(now);
    if (!storageSet(partKey, part.text, { report, reportAs: key })) {
      written.forEach(storageRemove);
      return false;
    }
    written.push(partKey);
    parts.push({ key: partKey, text: part.text });
  }
  const { content: _text, ...rest } = record;
  const head = JSON.stringify({ ...rest, parts: parts.map((p): PartRef => [p.key, p.text.length]) });
  if (!storageSet(key, head, { report })) {
    written.forEach(storageRemove);
    return false;
  }
  known.set(key, { head, parts });
  const kept = new Set(parts.map((p) => p.key));
  for (const old of before.keys) if (!kept.has(old)) storageRemove(old);
  return true;
}

/** Removes the draft under the key: its head first, so a stop half-way leaves only parts to sweep. */
export function removeStoredDraft(key: string): void {
  const { keys } = storedParts(key);
  storageRemove(key);
  known.delete(key);
  keys.forEach(storageRemove);
}

/** Removes the parts no draft names (left by a page that stopped between a draft's steps). */
export function sweepDraftParts(now: number = Date.now()): void {
  const parts = storageKeysWithPrefix(draftPartKeyPrefix);
  if (parts.length === 0) return;
  const named = new Set<string>();
  for (const key of storageKeysWithPrefix(draftKeyPrefix)) {
    for (const [part] of partRefs(parseRecord(storageGet(key)))) named.add(part);
  }
  for (const part of parts) {
    const at = partTime(part);
    if (!named.has(part) && !(now - at < orphanAgeMs)) storageRemove(part);
  }
}

/** Forgets what this page wrote (for tests). */
export function forgetStoredDrafts(): void {
  known.clear();
}
