// Pieces of code the writer keeps for reuse across documents: the record, its
// store (at most 200, oldest first) and the functions that find a fenced block
// around the caret and take it apart. Every add and remove starts from what
// is stored, not from a caller's copy.
import { cutCodeUnits } from '../../blocks';
import { storageGetJson, storageKeys, storageSetJson } from '../../host/storage';

export interface CodeSnippet {
  id: string;
  /** Trimmed, never empty. */
  name: string;
  /** Trimmed; may be empty. */
  lang: string;
  /** Never empty, kept as it was taken. */
  code: string;
  createdAt: number;
}

export const maxSnippets = 200;

function freshSnippetId(now: number): string {
  return `sn-${now}-${Math.floor(Math.random() * 1000)}`;
}

/**
 * A stored value as a snippet, or null when it holds no code. `idIfMissing`
 * names a record stored without an id; by default it gets a new one.
 */
export function normalizeSnippet(value: unknown, idIfMissing?: string): CodeSnippet | null {
  if (typeof value !== 'object' || value === null || Array.isArray(value)) return null;
  const v = value as Record<string, unknown>;
  if (typeof v.code !== 'string' || v.code === '') return null;
  const now = Date.now();
  const name = typeof v.name === 'string' ? v.name.trim() : '';
  return {
    id: typeof v.id === 'string' && v.id !== '' ? v.id : (idIfMissing ?? `sn-${now}`),
    name: name === '' ? '未命名片段' : name,
    lang: typeof v.lang === 'string' ? v.lang.trim() : '',
    code: v.code,
    createdAt: typeof v.createdAt === 'number' ? v.createdAt : now,
  };
}

// A record stored without an id is named by its place in the stored list, so
// it has the same id at every read until the list is stored again, and no
// two records share one: removing it removes it alone.
function positionalIds(stored: unknown[]): (string | undefined)[] {
  const taken = new Set<string>();
  for (const item of stored) {
    const id = (item as { id?: unknown } | null)?.id;
    if (typeof id === 'string' && id !== '') taken.add(id);
  }
  return stored.map((item, index) => {
    const id = (item as { id?: unknown } | null)?.id;
    if (typeof id === 'string' && id !== '') return undefined;
    let candidate = `sn-stored-${index}`;
    while (taken.has(candidate)) candidate += '-';
    taken.add(candidate);
    return candidate;
  });
}

export function loadSnippets(): CodeSnippet[] {
  const stored = storageGetJson<unknown>(storageKeys.markdownCodeSnippets, []);
  if (!Array.isArray(stored)) return [];
  const ids = positionalIds(stored);
  const list: CodeSnippet[] = [];
  for (let i = 0; i < stored.length && list.length < maxSnippets; i++) {
    const snippet = normalizeSnippet(stored[i], ids[i]);
    if (snippet) list.push(snippet);
  }
  return list;
}

/** Stores the first 200, each with exactly its five members. */
export function saveSnippets(list: readonly CodeSnippet[]): void {
  storageSetJson(
    storageKeys.markdownCodeSnippets,
    list.slice(0, maxSnippets).map((s) => ({ id: s.id, name: s.name, lang: s.lang, code: s.code, createdAt: s.createdAt })),
  );
}

/** Keeps the newest 200, stores them and gives them back (stored or not). */
export function keepSnippets(list: readonly CodeSnippet[]): CodeSnippet[] {
  const kept = list.slice(Math.max(0, list.length - maxSnippets));
  saveSnippets(kept);
  return kept;
}

export function addSnippet(name: string, lang: string, code: string): CodeSnippet[] {
  const now = Date.now();
  const snippet = normalizeSnippet({ id: freshSnippetId(now), name, lang, code, createdAt: now });
  if (!snippet) return loadSnippets();
  return keepSnippets([...loadSnippets(), snippet]);
}

export function removeSnippet(id: string): CodeSnippet[] {
  return keepSnippets(loadSnippets().filter((s) => s.id !== id));
}

// \x60 is the backtick, written so no plain-text reader takes it for a template literal.
const fenceOpening = /^ {0,3}(?:\x60{3}|~~~)/;
const closingFence = /^\s*(?:\x60{3}|~~~)\s*$/;

/** The fenced block whose range holds the offset (both ends included), or empty. */
export function fencedBlockAt(text: string, offset: number): string {
  let opening = -1;
  let start = 0;
  while (start <= text.length) {
    const lf = text.indexOf('\n', start);
    const end = lf === -1 ? text.length : lf;
    if (fenceOpening.test(text.slice(start, Math.min(end, start + 6)))) {
      if (opening === -1) {
        opening = start;
      } else {
        const blockEnd = lf === -1 ? text.length : lf + 1;
        if (offset >= opening && offset <= blockEnd) return text.slice(opening, blockEnd);
        opening = -1;
      }
    }
    if (lf === -1) break;
    start = lf + 1;
  }
  return '';
}

function firstLine(text: string): string {
  const lf = text.indexOf('\n');
  return lf === -1 ? text : text.slice(0, lf);
}

function isFenced(text: string): boolean {
  return fenceOpening.test(firstLine(text));
}

/** The language of a fenced block; empty for plain code. */
export function fenceInfo(text: string): string {
  if (!isFenced(text)) return '';
  return firstLine(text).replace(/^ */, '').slice(3).trim();
}

/** The code of a fenced block without its fences; plain code as it is, less trailing empty and fence lines. */
export function fenceBody(text: string): string {
  const lines = text.replace(/\r\n/g, '\n').split('\n');
  if (isFenced(text)) lines.shift();
  while (lines.length > 0 && lines[lines.length - 1] === '') lines.pop();
  while (lines.length > 0 && closingFence.test(lines[lines.length - 1])) lines.pop();
  return lines.join('\n');
}

export function snippetMarkdown(snippet: Pick<CodeSnippet, 'lang' | 'code'>): string {
  return snippet.lang === '' ? snippet.code : '```' + snippet.lang + '\n' + snippet.code + '\n```';
}

/** The name a taken text is saved under: its first line, trimmed, cut to 20 units. */
export function snippetName(taken: string): string {
  const line = firstLine(taken).trim();
  return line === '' ? '代码片段' : cutCodeUnits(line, 20);
}
