import { describe, expect, it } from 'vitest';
import {
  downloadPercent,
  downloadProgressText,
  parseUpdateCheckRecord,
  shouldAutoCheckUpdate,
  updateCheckIntervalMs,
} from './update';

const at = '2025-03-01T08:00:00.000Z';
const t = Date.parse(at);

describe('parseUpdateCheckRecord', () => {
  it.each<[string, string | null, unknown]>([
    ['missing', null, null],
    ['empty', '', null],
    ['not JSON', '{at:', null],
    ['JSON null', 'null', null],
    ['a number', '42', null],
    ['a text', JSON.stringify(at), null],
    ['an array', JSON.stringify([at]), null],
    ['no at', JSON.stringify({ version: '2.1.1' }), null],
    ['at is no date', JSON.stringify({ at: 'yesterday', version: '2.1.1' }), null],
    ['at is a number', JSON.stringify({ at: t }), null],
    ['full record', JSON.stringify({ at, version: '2.1.1' }), { at, version: '2.1.1' }],
    ['version of another type is dropped', JSON.stringify({ at, version: 2 }), { at }],
  ])('%s', (_name, text, expected) => {
    expect(parseUpdateCheckRecord(text)).toEqual(expected);
  });
});

describe('shouldAutoCheckUpdate', () => {
  const record = JSON.stringify({ at, version: '2.1.1' });
  it.each<[string, boolean, string | null, number, boolean]>([
    ['outside the desktop shell never', false, null, t + updateCheckIntervalMs, false],
    ['no record', true, null, t, true],
    ['unreadable record', true, 'garbage', t, true],
    ['record that is not an object', true, '[1]', t, true],
    ['exactly six hours old', true, record, t + 21_600_000, true],
    ['one millisecond short of six hours', true, record, t + 21_599_999, false],
    ['one minute old', true, record, t + 60_000, false],
    ['from this very millisecond', true, record, t, true],
    ['from the future (clock set back)', true, record, t - 1, true],
  ])('%s', (_name, desktop, lastCheckedAt, now, expected) => {
    expect(shouldAutoCheckUpdate({ desktop, lastCheckedAt, now })).toBe(expected);
  });

  it('takes another interval and defaults now to the current time', () => {
    expect(shouldAutoCheckUpdate({ desktop: true, lastCheckedAt: record, now: t + 1000, intervalMs: 1000 })).toBe(true);
    const fresh = JSON.stringify({ at: new Date(Date.now() - 1000).toISOString() });
    expect(shouldAutoCheckUpdate({ desktop: true, lastCheckedAt: fresh })).toBe(false);
  });
});

describe('download progress', () => {
  it.each<[number, number, number | null]>([
    [0, 0, null],
    [10, 0, null],
    [10, -5, null],
    [10, Number.NaN, null],
    [10, Number.POSITIVE_INFINITY, null],
    [0, 1000, 0],
    [4, 1000, 0],
    [5, 1000, 1],
    [500, 1000, 50],
    [999, 1000, 100],
    [1000, 1000, 100],
    [5000, 1000, 100],
    [-10, 1000, 0],
  ])('downloadPercent(%d, %d) = %s', (done, total, expected) => {
    expect(downloadPercent(done, total)).toBe(expected);
  });

  it.each<[number, number, string]>([
    [0, 0, '正在下载 v2.2.0…'],
    [123_456, 0, '正在下载 v2.2.0…'],
    [0, 2000, '正在下载 v2.2.0… 0%'],
    [1000, 2000, '正在下载 v2.2.0… 50%'],
    [2500, 2000, '正在下载 v2.2.0… 100%'],
  ])('downloadProgressText(%d, %d)', (done, total, expected) => {
    expect(downloadProgressText('2.2.0', done, total)).toBe(expected);
  });
});
