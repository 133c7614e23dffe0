// Optional crash reports: each ledger occurrence, already redacted, goes to an
// error collector as one small envelope, at most 20 a run. Off unless a
// collector address was fixed at build time, and the default build fixes none.
//
// Build-time setting (Vite):
//   VITE_VELMORA_CRASH_DSN  the collector address in DSN form
//                           (scheme://PUBLIC_KEY@host[:port]/PROJECT);
//                           empty or absent (the default): nothing is ever sent.
//
// No personal data and no document text: the event carries the redacted
// message and kind only, no stack frames, breadcrumbs or file names.
import { errorMessageText, setErrorLedgerListener, type ErrorLedgerListener } from './errorLog';

export interface CrashReportConfig {
  dsn: string;
  environment: string;
  /** A report is sent when a uniform random number in [0, 1) is not greater than this. */
  sampleRate: number;
}

export const crashReportConfig: Readonly<CrashReportConfig> = Object.freeze({
  dsn: String(import.meta.env?.VITE_VELMORA_CRASH_DSN ?? ''),
  environment: 'desktop',
  sampleRate: 1,
});

export interface CrashReport {
  message: string;
  kind: string;
  /** ms since the Unix epoch */
  timestamp: number;
}

export interface CrashInput {
  kind?: unknown;
  message: unknown;
  at?: unknown;
}

export const maxCrashReportsPerRun = 20;
const maxKindLength = 32;

export function crashReportingEnabled(config: Readonly<CrashReportConfig> = crashReportConfig): boolean {
  return config.dsn.trim() !== '';
}

export function crashReportFromEntry(input: CrashInput): CrashReport | null {
  try {
    const message = errorMessageText(input.message);
    if (message === '') return null;
    const kind = errorMessageText(input.kind === undefined || input.kind === null ? 'unknown' : String(input.kind)).slice(
      0,
      maxKindLength,
    );
    const timestamp = typeof input.at === 'number' && Number.isFinite(input.at) ? input.at : Date.now();
    return { message, kind, timestamp };
  } catch {
    return null;
  }
}

export function crashEnvelopeUrl(dsn: string): string | null {
  let url: URL;
  try {
    url = new URL(dsn);
  } catch {
    return null;
  }
  // Only an http(s) address has an origin a request can go to.
  if (url.protocol !== 'https:' && url.protocol !== 'http:') return null;
  const key = url.username || url.password;
  const project = url.pathname.replace(/^\//, '');
  if (key === '' || project === '') return null;
  return `${url.origin}/api/${project}/envelope/?sentry_key=${key}`;
}

export function randomEventId(): string {
  const bytes = new Uint8Array(16);
  globalThis.crypto.getRandomValues(bytes);
  return Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
}

export function buildCrashEnvelope(
  report: CrashReport,
  config: Readonly<CrashReportConfig> = crashReportConfig,
  eventId: string = randomEventId(),
  now: Date = new Date(),
): string {
  const header = { event_id: eventId, sent_at: now.toISOString(), dsn: config.dsn };
  const item = { type: 'event' };
  const event = {
    event_id: eventId,
    timestamp: report.timestamp / 1000,
    platform: 'javascript',
    level: 'error',
    environment: config.environment,
    tags: { kind: report.kind },
    exception: { values: [{ type: report.kind, value: report.message, stacktrace: { frames: [] } }] },
    user: { id: null, ip_address: null },
    breadcrumbs: [],
  };
  return [header, item, event].map((line) => JSON.stringify(line) + '\n').join('');
}

/** Never rejects: any failure means the report was not sent. */
export async function sendCrashReport(
  input: CrashInput,
  config: Readonly<CrashReportConfig> = crashReportConfig,
): Promise<boolean> {
  try {
    if (!crashReportingEnabled(config) || Math.random() > config.sampleRate) return false;
    const report = crashReportFromEntry(input);
    if (!report) return false;
    const url = crashEnvelopeUrl(config.dsn);
    if (!url) return false;
    const body = buildCrashEnvelope(report, config);
    // keepalive lets the request outlive the page; any status counts as sent.
    await fetch(url, {
      method: 'POST',
      headers: { 'Content-Type': 'application/x-sentry-envelope' },
      body,
      keepalive: true,
    });
    return true;
  } catch {
    return false;
  }
}

export type CrashSender = (input: CrashInput) => Promise<boolean> | unknown;

/**
 * One counter per forwarder, counting occurrences (repeats included). While
 * reporting is off the counter does not move.
 */
export function crashReportForwarder(
  send: CrashSender = sendCrashReport,
  enabled: () => boolean = crashReportingEnabled,
): ErrorLedgerListener {
  let sent = 0;
  return (entry) => {
    try {
      if (sent >= maxCrashReportsPerRun || !enabled()) return;
      sent += 1;
      const pending = send({ kind: entry.kind, message: entry.message, at: entry.lastAt });
      if (pending && typeof (pending as Promise<unknown>).then === 'function') {
        (pending as Promise<unknown>).then(undefined, () => {});
      }
    } catch {
      // A report that fails is lost; the ledger and the page go on.
    }
  };
}

/** Installed once by the root component; the remover clears the ledger listener. */
export function installCrashReporter(
  send: CrashSender = sendCrashReport,
  enabled: () => boolean = crashReportingEnabled,
): () => void {
  setErrorLedgerListener(crashReportForwarder(send, enabled));
  return () => setErrorLedgerListener(null);
}
