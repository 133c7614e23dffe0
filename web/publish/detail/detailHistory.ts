// The history of generated details: newest first, one entry per sentence,
// kept across restarts in a fixed key order.
import { cutCodeUnits } from '../../blocks';
import { nextNumberedId } from '../../canvas/model';
import { textOrEmpty } from './detailText';
import { normalizeProductDetail, type ProductDetail } from './productDetail';

export interface DetailHistoryEntry {
  id: string;
  sentence: string;
  detail: ProductDetail;
  /** ms since 1970; 0 when unknown. */
  at: number;
}

export const maxDetailHistory = 20;
export const detailSentenceLimit = 200;
const idPrefix = 'detail-';

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null;
}

function cleanSentence(value: unknown): string {
  return cutCodeUnits(textOrEmpty(value).trim(), detailSentenceLimit).trimEnd();
}

export function normalizeDetailHistory(raw: unknown): DetailHistoryEntry[] {
  if (!Array.isArray(raw)) return [];
  const taken = new Set<string>();
  const entries: DetailHistoryEntry[] = [];
  for (const element of raw) {
    if (entries.length >= maxDetailHistory) break;
    if (!isRecord(element)) continue;
    const id = textOrEmpty(element.id).trim();
    if (id === '' || taken.has(id) || !isRecord(element.detail)) continue;
    taken.add(id);
    const at = typeof element.at === 'number' && Number.isFinite(element.at) ? element.at : 0;
    entries.push({ id, sentence: cleanSentence(element.sentence), detail: normalizeProductDetail(element.detail), at });
  }
  return entries;
}

/** One more than the largest number in use, by the id rule the canvas ids follow. */
export function nextDetailId(entries: readonly Pick<DetailHistoryEntry, 'id'>[]): string {
  return nextNumberedId(
    entries.map((entry) => entry.id),
    idPrefix,
  );
}

export interface DetailHistoryChange {
  entries: DetailHistoryEntry[];
  entry: DetailHistoryEntry | null;
}

export function addDetailHistory(
  entries: readonly DetailHistoryEntry[],
  sentence: unknown,
  detail: unknown,
  at: number = Date.now(),
): DetailHistoryChange {
  const s = cleanSentence(sentence);
  if (s === '') return { entries: entries.slice(), entry: null };
  const entry: DetailHistoryEntry = { id: nextDetailId(entries), sentence: s, detail: normalizeProductDetail(detail), at };
  const rest = entries.filter((old) => old.sentence !== s);
  return { entries: [entry, ...rest].slice(0, maxDetailHistory), entry };
}

/** The stored form: keys in their fixed order whatever the records carry. */
export function storedDetailHistory(entries: readonly DetailHistoryEntry[]): unknown[] {
  return entries.map(({ id, sentence, detail, at }) => ({
    id,
    sentence,
    detail: {
      title: detail.title,
      price: detail.price,
      description: detail.description,
      imageSrc: detail.imageSrc,
      imageAlt: detail.imageAlt,
      link: detail.link,
    },
    at,
  }));
}

const minute = 60_000;
const hour = 60 * minute;
const day = 24 * hour;

export function relativeAgeText(time: number, now: number = Date.now()): string {
  if (typeof time !== 'number' || !Number.isFinite(time) || time <= 0) return '';
  const d = Math.max(0, now - time);
  if (!(d >= minute)) return '刚刚';
  if (d < hour) return `${Math.floor(d / minute)} 分钟前`;
  if (d < day) return `${Math.floor(d / hour)} 小时前`;
  return `${Math.floor(d / day)} 天前`;
}
