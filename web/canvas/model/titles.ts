// The title rule shared by modules, frames and versions.

import { cutCodeUnits } from '../../blocks/index';

/**
 * A title as it is kept: surrounding white space removed, then at most `max`
 * UTF-16 code units. The cut never splits a surrogate pair, and white space
 * the cut brings to the end goes too, so a kept title never ends in it.
 */
export function limitTitle(text: string, max: number): string {
  return cutCodeUnits(text.trim(), max).trimEnd();
}

/**
 * Every record with the id gets the limited title; the same list when that
 * title is empty, no record has the id, or the first one already has it.
 */
export function renameTitled<T extends { id: string; title: string }>(list: T[], id: string, text: string, max: number): T[] {
  const title = limitTitle(text, max);
  const first = list.find((record) => record.id === id);
  if (title === '' || !first || first.title === title) return list;
  return list.map((record) => (record.id === id ? { ...record, title } : record));
}
