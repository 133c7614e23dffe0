// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  clearErrorLog,
  diagnosticsEnvironment,
  diagnosticsFileName,
  diagnosticsReport,
  diagnosticsReportHeader,
  errorSignature,
  errorStackText,
  errorSummaryText,
  formatDateTime,
  loadErrorLog,
  loadErrorLogMeta,
  recordError,
  redactDiagnosticText,
  setErrorLedgerListener,
  stackTop,
  type ErrorLogEntry,
} from './errorLog';
import { setStorageFailureListener, storageKeys } from '../../host/storage';

const logKey = storageKeys.velmoraErrorLog;
const metaKey = storageKeys.velmoraErrorLogMeta;

beforeEach(() => localStorage.clear());
afterEach(() => {
  setErrorLedgerListener(null);
  setStorageFailureListener(null);
  vi.restoreAllMocks();
});

describe('redactDiagnosticText', () => {
  const token39 = 'a'.repeat(39);
  const token40 = 'A1_-+/='.repeat(6).slice(0, 40);
  it.each([
    ['open C:\\Users\\Alice\\doc.md failed', 'open C:\\Users\\<用户>\\doc.md failed'],
    ['c:\\users\\bob\\x', 'c:\\users\\<用户>\\x'],
    ['D:\\USERS\\Eve Smith', 'D:\\USERS\\<用户> Smith'],
    ['/home/alice/x', '/home/<user>/x'],
    ['/Users/alice/Documents', '/Users/<user>/Documents'],
    ['/HOME/alice/x', '/HOME/alice/x'],
    [`k: ${token39}.`, `k: ${token39}.`],
    [`k: ${token40}.`, 'k: [疑似令牌已移除].'],
    // The equals sign belongs to the token alphabet.
    [`k=${token39}`, '[疑似令牌已移除]'],
    ['img data:image/png;base64,' + 'A'.repeat(16) + ' end', 'img [内嵌图片数据] end'],
    // 15 payload characters are not a data URL; nothing else claims them either.
    ['data:image/png;base64,' + 'A'.repeat(15), 'data:image/png;base64,' + 'A'.repeat(15)],
    // A long payload goes to the data-URL rule, not the token rule.
    ['data:image/png;base64,' + 'Q'.repeat(400), '[内嵌图片数据]'],
    ['  line one\n\tline   two \r\n', 'line one line two'],
    ['', ''],
  ])('%j -> %j', (input, expected) => {
    expect(redactDiagnosticText(input)).toBe(expected);
  });

  it.each([[null], [undefined], [42], [{ message: 'x' }]])('non-text %j gives an empty text', (value) => {
    expect(redactDiagnosticText(value)).toBe('');
  });

  it('is stable on its own output', () => {
    const once = redactDiagnosticText(`C:\\Users\\A\\f /home/b/g ${'z'.repeat(50)} data:a/b;base64,${'x'.repeat(20)}`);
    expect(redactDiagnosticText(once)).toBe(once);
  });
});

describe('stack texts', () => {
  const stack = ['Error: boom', '    at f (/home/alice/app.js:1:2)', '', '    at g (C:\\Users\\Bob\\b.js:3:4)', '    at h (x.js:5:6)'].join('\n');

  it('keeps three lines, each redacted on its own, with the line breaks', () => {
    expect(errorStackText(stack)).toBe('Error: boom\nat f (/home/<user>/app.js:1:2)\n');
  });

  it('takes the first two non-empty lines for the stack top', () => {
    expect(stackTop('\nA\n\nB\nC')).toBe('A | B');
    expect(stackTop('x'.repeat(300))).toHaveLength(200);
  });

  it('caps the stored stack at 1,200 characters', () => {
    expect(errorStackText(['a b '.repeat(200), 'c d '.repeat(200)].join('\n')).length).toBe(1200);
  });

  it('signature = kind, first 120 characters of the message, stack top', () => {
    expect(errorSignature('window', 'm'.repeat(130), 'A\nB\nC')).toBe(`window::${'m'.repeat(120)}::A | B`);
  });
});

function record(message: unknown, at: number, extra: { stack?: string; kind?: 'window' | 'promise' | 'react' } = {}) {
  recordError({ kind: extra.kind ?? 'window', message, stack: extra.stack, at });
}

describe('recordError', () => {
  it('groups a repeat in place: count, lastAt, first message and firstAt kept', () => {
    record('first', 1000);
    record(new Error('boom'), 2000, { stack: 'S1' });
    record(new Error('boom'), 3000, { stack: 'S1' });
    const entries = loadErrorLog();
    expect(entries.map((e) => [e.message, e.count, e.firstAt, e.lastAt])).toEqual([
      ['boom', 2, 2000, 3000],
      ['first', 1, 1000, 1000],
    ]);
    expect(loadErrorLogMeta()).toEqual({ total: 3, kinds: 2, firstAt: 1000, lastAt: 3000 });
  });

  it('takes an error object stack when no stack is given', () => {
    const err = new Error('with stack');
    err.stack = 'Error: with stack\n  at one\n  at two\n  at three\n  at four';
    record(err, 1);
    expect(loadErrorLog()[0].stack).toBe('Error: with stack\nat one\nat two');
  });

  it('shares one entry between messages that agree in their first 120 characters', () => {
    const head = 'ab '.repeat(40);
    record(head + 'tail one', 1, { stack: 'same' });
    record(head + 'tail two', 2, { stack: 'same' });
    const entries = loadErrorLog();
    expect(entries).toHaveLength(1);
    expect(entries[0]).toMatchObject({ count: 2, message: head + 'tail one' });
  });

  it('at a full ledger a new signature goes to the front and the oldest first sighting drops out', () => {
    for (let i = 0; i < 50; i++) record(`error ${i}`, 100 + i);
    // The oldest entry recurs often, but it still goes first.
    for (let i = 0; i < 5; i++) record('error 0', 500 + i);
    record('error 1', 600);
    record('newcomer', 700);

    const entries = loadErrorLog();
    expect(entries).toHaveLength(50);
    expect(entries[0]).toMatchObject({ message: 'newcomer', count: 1 });
    expect(entries.map((e) => e.message)).not.toContain('error 0');
    expect(entries[entries.length - 1]).toMatchObject({ message: 'error 1', count: 2, lastAt: 600 });
    // The meta counts only what was kept: 48 singles, error 1 twice, the newcomer.
    expect(loadErrorLogMeta()).toEqual({ total: 51, kinds: 50, firstAt: 101, lastAt: 700 });
  });

  it.each([
    ['blank text', '   \n\t '],
    ['error with empty message', new Error('')],
    ['nothing', undefined],
  ])('records nothing for %s and does not call the listener', (_label, message) => {
    const listener = vi.fn();
    setErrorLedgerListener(listener);
    record(message, 1);
    expect(localStorage.getItem(logKey)).toBeNull();
    expect(listener).not.toHaveBeenCalled();
  });

  it('hands the listener the updated entry and survives a throwing listener', () => {
    const seen: ErrorLogEntry[] = [];
    setErrorLedgerListener((entry) => {
      seen.push(entry);
      throw new Error('listener failure');
    });
    expect(() => {
      record('again', 10);
      record('again', 20);
    }).not.toThrow();
    expect(seen.map((e) => [e.count, e.lastAt])).toEqual([
      [1, 10],
      [2, 20],
    ]);
    expect(loadErrorLog()[0].count).toBe(2);
  });

  it('never throws when the store refuses writes, and the refusal is reported', () => {
    const failures: string[] = [];
    setStorageFailureListener((f) => failures.push(`${f.key}:${f.reason}`));
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new Error('QuotaExceededError');
    });
    expect(() => record('while full', 1)).not.toThrow();
    expect(failures).toEqual([`${logKey}:write-failed`, `${metaKey}:write-failed`]);
  });

  it('clearErrorLog empties the ledger and zeroes the meta', () => {
    record('x', 1);
    clearErrorLog();
    expect(loadErrorLog()).toEqual([]);
    expect(JSON.parse(localStorage.getItem(metaKey)!)).toEqual({ total: 0, kinds: 0, firstAt: null, lastAt: null });
  });
});

describe('secrets never leave the ledger', () => {
  it('a token, a user folder and image data fed through an error appear nowhere', () => {
    const token = 'sk-' + 'Zq9'.repeat(16);
    const secrets = [token, 'alice', 'Bob', 'iVBORw0KGgoAAAANSUhEUg'];
    const seen: string[] = [];
    setErrorLedgerListener((entry) => seen.push(JSON.stringify(entry)));
    const err = new Error(`request failed for key ${token} reading C:\\Users\\Bob\\a.png data:image/png;base64,iVBORw0KGgoAAAANSUhEUg==`);
    err.stack = `Error: x\n  at /home/alice/app.js:1\n  at auth (${token})`;
    recordError({ kind: 'promise', message: err, at: 5 });

    const outputs = [localStorage.getItem(logKey)!, diagnosticsReport(), errorSummaryText(), ...seen];
    for (const text of outputs) {
      for (const secret of secrets) expect(text).not.toContain(secret);
    }
    expect(diagnosticsReport()).toContain('[疑似令牌已移除]');
  });
});

describe('loadErrorLog reading rules', () => {
  it('drops malformed elements and fills defaults', () => {
    localStorage.setItem(
      logKey,
      JSON.stringify([
        null,
        'text',
        { signature: 's', message: 3 },
        { signature: 1, message: 'm' },
        { signature: 'a', message: 'kept' },
        { signature: 'b', message: 'typed', kind: 'react', stack: 'st', count: 4, firstAt: 7, lastAt: 9 },
        { signature: 'c', message: 'odd', kind: 'other', stack: 5, count: 0, firstAt: '7', lastAt: null },
      ]),
    );
    expect(loadErrorLog()).toEqual([
      { signature: 'a', message: 'kept', kind: 'window', stack: '', count: 1, firstAt: 0, lastAt: 0 },
      { signature: 'b', message: 'typed', kind: 'react', stack: 'st', count: 4, firstAt: 7, lastAt: 9 },
      { signature: 'c', message: 'odd', kind: 'window', stack: '', count: 1, firstAt: 0, lastAt: 0 },
    ]);
  });

  it.each([['not json'], ['{"a":1}'], ['null']])('reads %j as an empty ledger', (stored) => {
    localStorage.setItem(logKey, stored);
    localStorage.setItem(metaKey, stored);
    expect(loadErrorLog()).toEqual([]);
    expect(loadErrorLogMeta()).toEqual({ total: 0, kinds: 0, firstAt: null, lastAt: null });
  });
});

describe('report texts', () => {
  const when = new Date(2026, 2, 7, 9, 5);

  it('formats local date and time with zero padding', () => {
    expect(formatDateTime(when)).toBe('2026-03-07 09:05');
    expect(diagnosticsFileName(when)).toBe('Vel Velmora 诊断报告-2026-03-07-0905.txt');
  });

  it('has the five-line header', () => {
    const lines = diagnosticsReportHeader.split('\n');
    expect(lines).toHaveLength(6);
    expect(lines[0]).toBe('Vel Velmora 诊断报告');
    expect(lines[1]).toBe('─'.repeat(28));
    expect(lines[5]).toBe('');
  });

  it('summarises an empty ledger in two lines and reports no errors', () => {
    expect(errorSummaryText(when)).toBe('Vel Velmora 错误摘要 · 2026-03-07 09:05\n（没有记录到错误）');
    const report = diagnosticsReport(when);
    expect(report.endsWith('\n\n没有记录到错误。\n')).toBe(true);
  });

  it('lists the entries in the summary and in the report', () => {
    const t1 = new Date(2026, 2, 7, 8, 0).getTime();
    const t2 = new Date(2026, 2, 7, 8, 30).getTime();
    record('first failure', t1, { stack: 'Error: a\n  at one\n  at two' });
    record('second failure', t2, { kind: 'react' });
    record('second failure', t2 + 60_000, { kind: 'react' });

    expect(errorSummaryText(when)).toBe(
      [
        'Vel Velmora 错误摘要 · 2026-03-07 09:05',
        '共 3 次 / 2 类',
        '首次 2026-03-07 08:00',
        '',
        '· [react] ×2 second failure',
        '· [window] ×1 first failure',
        '  Error: a | at one',
      ].join('\n'),
    );

    const env = [...diagnosticsEnvironment()].filter(([, v]) => v !== '').map(([k, v]) => `${k}：${v}`);
    expect(env[0]).toBe('应用版本：2.1.1');
    expect(diagnosticsReport(when)).toBe(
      diagnosticsReportHeader +
        [
          '',
          '生成时间：2026-03-07 09:05',
          ...env,
          '',
          '共 3 次 / 2 类：',
          '',
          '· [react] ×2\u30002026-03-07 08:31',
          '  信息：second failure',
          '',
          '· [window] ×1\u30002026-03-07 08:00',
          '  信息：first failure',
          '  栈顶：Error: a',
          'at one',
          'at two',
        ].join('\n') +
        '\n',
    );
  });

  it('lists an entry with no times at the epoch', () => {
    localStorage.setItem(logKey, JSON.stringify([{ signature: 's', message: 'old' }]));
    expect(diagnosticsReport(when)).toContain(`· [window] ×1\u3000${formatDateTime(new Date(0))}`);
  });

  it('keeps the environment gathered before a failing read', () => {
    vi.spyOn(navigator, 'userAgent', 'get').mockImplementation(() => {
      throw new Error('blocked');
    });
    expect([...diagnosticsEnvironment().keys()]).toEqual(['应用版本', '平台']);
  });
});
