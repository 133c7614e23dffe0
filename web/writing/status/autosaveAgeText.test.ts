import { describe, expect, it } from 'vitest';
import { autosaveAgeText } from './autosaveAgeText';

describe('autosaveAgeText', () => {
  // A local time, so the time of day reads the same in every zone.
  const savedAt = new Date(2026, 0, 2, 9, 5, 7).getTime();
  const rows: Array<[string, number | null, number, string]> = [
    ['no write yet', null, savedAt, '—'],
    ['a time in the future', savedAt, savedAt - 3000, '刚刚自动保存'],
    ['4,999 ms', savedAt, savedAt + 4999, '刚刚自动保存'],
    ['5,000 ms', savedAt, savedAt + 5000, '5 秒前自动保存'],
    ['59,999 ms', savedAt, savedAt + 59999, '59 秒前自动保存'],
    ['60,000 ms: the time of day', savedAt, savedAt + 60000, '09:05:07 自动保存'],
    ['afternoon, 24-hour clock', new Date(2026, 0, 2, 23, 0, 9).getTime(), savedAt + 86400000, '23:00:09 自动保存'],
  ];
  it.each(rows)('%s', (_name, at, now, text) => {
    expect(autosaveAgeText(at, now)).toBe(text);
  });
});
