// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  buildCrashEnvelope,
  crashEnvelopeUrl,
  crashReportConfig,
  crashReportFromEntry,
  crashReportingEnabled,
  installCrashReporter,
  randomEventId,
  sendCrashReport,
  type CrashInput,
  type CrashReportConfig,
} from './crashReport';
import { recordError } from './errorLog';

const dsn = 'https://abc123@collector.example.org:8443/42';
const on: CrashReportConfig = { dsn, environment: 'desktop', sampleRate: 1 };

let fetchMock: ReturnType<typeof vi.fn>;

beforeEach(() => {
  localStorage.clear();
  fetchMock = vi.fn(async () => new Response('', { status: 500 }));
  vi.stubGlobal('fetch', fetchMock);
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe('crashEnvelopeUrl', () => {
  it.each<[string, string | null]>([
    [dsn, 'https://collector.example.org:8443/api/42/envelope/?sentry_key=abc123'],
    ['https://:secret@c.example.org/7', 'https://c.example.org/api/7/envelope/?sentry_key=secret'],
    ['https://key@c.example.org/org/7', 'https://c.example.org/api/org/7/envelope/?sentry_key=key'],
    ['https://c.example.org/42', null],
    ['https://key@c.example.org/', null],
    ['https://key@c.example.org', null],
    ['not a url', null],
    ['mailto:key@c.example.org', null],
  ])('%s', (input, expected) => {
    expect(crashEnvelopeUrl(input)).toBe(expected);
  });
});

describe('crash reports', () => {
  it('the default build sets no address, so reporting is off', () => {
    expect(crashReportConfig.dsn).toBe('');
    expect(crashReportingEnabled()).toBe(false);
    expect(crashReportingEnabled({ ...on, dsn: '   ' })).toBe(false);
    expect(crashReportingEnabled(on)).toBe(true);
  });

  it.each<[string, CrashInput, object | null]>([
    ['an ordinary entry', { kind: 'window', message: 'boom', at: 1700000000123 }, { kind: 'window', message: 'boom', timestamp: 1700000000123 }],
    ['a long kind is cut to 32', { kind: 'ab.'.repeat(14), message: 'm', at: 1 }, { kind: 'ab.'.repeat(14).slice(0, 32), message: 'm', timestamp: 1 }],
    ['no kind', { message: 'm', at: 1 }, { kind: 'unknown', message: 'm', timestamp: 1 }],
    ['a message empty after redaction', { kind: 'window', message: '  \n ', at: 1 }, null],
    ['the message is redacted', { kind: 'window', message: 'at /home/alice/x', at: 1 }, { message: 'at /home/<user>/x' }],
  ])('%s', (_name, input, expected) => {
    const report = crashReportFromEntry(input);
    if (expected === null) expect(report).toBeNull();
    else expect(report).toMatchObject(expected);
  });

  it('a time that is no number is now', () => {
    vi.spyOn(Date, 'now').mockReturnValue(5000);
    expect(crashReportFromEntry({ kind: 'window', message: 'm', at: 'yesterday' })?.timestamp).toBe(5000);
  });

  it('the envelope is three lines with their keys in order', () => {
    const text = buildCrashEnvelope({ kind: 'promise', message: 'x failed', timestamp: 1500 }, on, 'f'.repeat(32), new Date(Date.UTC(2026, 0, 2, 3, 4, 5, 6)));
    expect(text.endsWith('\n')).toBe(true);
    const lines = text.split('\n');
    expect(lines).toHaveLength(4);
    expect(lines[3]).toBe('');
    const [header, item, event] = lines.slice(0, 3).map((l) => JSON.parse(l));
    expect(Object.keys(header)).toEqual(['event_id', 'sent_at', 'dsn']);
    expect(header).toEqual({ event_id: 'f'.repeat(32), sent_at: '2026-01-02T03:04:05.006Z', dsn });
    expect(item).toEqual({ type: 'event' });
    expect(Object.keys(event)).toEqual(['event_id', 'timestamp', 'platform', 'level', 'environment', 'tags', 'exception', 'user', 'breadcrumbs']);
    expect(event).toEqual({
      event_id: 'f'.repeat(32),
      timestamp: 1.5,
      platform: 'javascript',
      level: 'error',
      environment: 'desktop',
      tags: { kind: 'promise' },
      exception: { values: [{ type: 'promise', value: 'x failed', stacktrace: { frames: [] } }] },
      user: { id: null, ip_address: null },
      breadcrumbs: [],
    });
  });

  it('event ids are 32 lower-case hexadecimal characters and differ', () => {
    const ids = new Set(Array.from({ length: 20 }, randomEventId));
    expect(ids.size).toBe(20);
    for (const id of ids) expect(id).toMatch(/^[0-9a-f]{32}$/);
  });

  it('sends the envelope with its type and keep-alive; any status counts as sent', async () => {
    expect(await sendCrashReport({ kind: 'window', message: 'boom', at: 1000 }, on)).toBe(true);
    const [url, init] = fetchMock.mock.calls[0]!;
    expect(url).toBe('https://collector.example.org:8443/api/42/envelope/?sentry_key=abc123');
    expect(init).toMatchObject({ method: 'POST', keepalive: true, headers: { 'Content-Type': 'application/x-sentry-envelope' } });
    const [header, , event] = (init.body as string).split('\n').map((l) => (l ? JSON.parse(l) : null));
    expect(event.event_id).toBe(header.event_id);
  });

  it.each<[string, CrashReportConfig, CrashInput, () => void]>([
    ['reporting off', { ...on, dsn: '' }, { kind: 'window', message: 'm' }, () => {}],
    ['an address without a key', { ...on, dsn: 'https://c.example.org/42' }, { kind: 'window', message: 'm' }, () => {}],
    ['an empty message', on, { kind: 'window', message: ' ' }, () => {}],
    ['sampled out', { ...on, sampleRate: 0.5 }, { kind: 'window', message: 'm' }, () => vi.spyOn(Math, 'random').mockReturnValue(0.75)],
  ])('nothing is sent: %s', async (_name, config, input, arrange) => {
    arrange();
    expect(await sendCrashReport(input, config)).toBe(false);
    expect(fetchMock).not.toHaveBeenCalled();
  });

  it('a network failure answers false and never rejects', async () => {
    fetchMock.mockRejectedValue(new TypeError('Failed to fetch'));
    await expect(sendCrashReport({ kind: 'window', message: 'm' }, on)).resolves.toBe(false);
  });
});

describe('the reporter on the ledger', () => {
  it('with the default empty address the ledger sends nothing', async () => {
    const remove = installCrashReporter();
    try {
      for (let i = 0; i < 3; i++) recordError({ kind: 'window', message: `e${i}` });
      await Promise.resolve();
      expect(fetchMock).not.toHaveBeenCalled();
    } finally {
      remove();
    }
  });

  it('at most 20 a run, repeats counted, each with the time of its occurrence; off does not count', async () => {
    const sent: CrashInput[] = [];
    let enabled = false;
    const remove = installCrashReporter(
      async (input) => {
        sent.push(input);
        return true;
      },
      () => enabled,
    );
    try {
      recordError({ kind: 'window', message: 'while off', at: 1 });
      enabled = true;
      recordError({ kind: 'window', message: 'same', at: 100 });
      recordError({ kind: 'window', message: 'same', at: 200 });
      for (let i = 0; i < 18; i++) recordError({ kind: 'promise', message: `distinct ${i}`, at: 300 + i });
      recordError({ kind: 'react', message: 'the 21st, a new error', at: 999 });
      expect(sent).toHaveLength(20);
      expect(sent.slice(0, 2)).toEqual([
        { kind: 'window', message: 'same', at: 100 },
        { kind: 'window', message: 'same', at: 200 },
      ]);
      expect(sent.some((s) => s.message === 'the 21st, a new error')).toBe(false);
    } finally {
      remove();
    }
  });

  it('a sender that throws or rejects disturbs neither the ledger nor the caller', () => {
    const remove = installCrashReporter(
      () => {
        throw new Error('sync');
      },
      () => true,
    );
    expect(() => recordError({ kind: 'window', message: 'one' })).not.toThrow();
    remove();
    const remove2 = installCrashReporter(() => Promise.reject(new Error('async')), () => true);
    expect(() => recordError({ kind: 'window', message: 'two' })).not.toThrow();
    remove2();
    expect(JSON.parse(localStorage.getItem('velmora-error-log')!)).toHaveLength(2);
  });

  it('the remover takes the reporter off the ledger', () => {
    const send = vi.fn(async () => true);
    installCrashReporter(send, () => true)();
    recordError({ kind: 'window', message: 'after removal' });
    expect(send).not.toHaveBeenCalled();
  });
});
