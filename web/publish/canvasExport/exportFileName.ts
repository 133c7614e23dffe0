// The name a canvas export is offered under: the cleaned title and the day.
import { cutCodeUnits } from '../../blocks';

/** Characters no file name may hold on the systems the files travel to. */
export const unsafeFileNameChars = /[\\/:*?"<>|\u0000-\u001f]/;
const everyUnsafeChar = new RegExp(unsafeFileNameChars.source, 'g');
export const exportNameLimit = 40;
const fallbackName = '画框';

const two = (n: number) => String(n).padStart(2, '0');

/** Eight digits of the local calendar day. */
export function localDayDigits(date: Date): string {
  return `${String(date.getFullYear()).padStart(4, '0')}${two(date.getMonth() + 1)}${two(date.getDate())}`;
}

export function exportFileName(title: string, extension: string, date: Date | number = new Date()): string {
  const cleaned = (title || fallbackName).replace(everyUnsafeChar, '_').replace(/\s+/g, ' ').trim();
  const cut = cutCodeUnits(cleaned, exportNameLimit);
  const day = localDayDigits(typeof date === 'number' ? new Date(date) : date);
  return `${cut === '' ? fallbackName : cut}-${day}.${extension}`;
}
