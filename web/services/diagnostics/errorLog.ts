// A small local ledger of the front end's own failures. Occurrences are
// grouped by signature and counted, so a loop that throws the same error a
// thousand times costs one entry. Everything is redacted before it is kept:
// image data, user folder names and token-like strings never reach storage,
// and therefore never reach the summary, the report or the ledger listener.
import { appVersion, productTitle } from '../../shell/product';
import { storageGetJson, storageKeys, storageRemove, storageSetJson } from '../../host/storage';

export type ErrorKind = 'window' | 'promise' | 'react';

export interface ErrorLogEntry {
  signature: string;
  kind: ErrorKind;
  message: string;
  stack: string;
  count: number;
  firstAt: number;
  lastAt: number;
}

export interface ErrorLogMeta {
  total: number;
  kinds: number;
  firstAt: number | null;
  lastAt: number | null;
}

export interface ErrorInput {
  kind: ErrorKind;
  message: unknown;
  stack?: unknown;
  at?: unknown;
}

export type ErrorLedgerListener = (entry: ErrorLogEntry) => void;

export const maxErrorLogEntries = 50;
const maxMessageLength = 500;
const signatureMessageLength = 120;
const maxStackLines = 3;
const maxStackLength = 1200;
const stackTopLines = 2;
const stackTopLength = 200;

const errorKinds: readonly ErrorKind[] = ['window', 'promise', 'react'];

let ledgerListener: ErrorLedgerListener | null = null;

export function setErrorLedgerListener(listener: ErrorLedgerListener | null): void {
  ledgerListener = listener ?? null;
}

// --- redaction -----------------------------------------------------------------

const dataUrlPattern = /data:[A-Za-z0-9_/+.-]+;base64,[A-Za-z0-9+/=]{16,}/g;
const windowsUserFolderPattern = /([A-Za-z]:\\[Uu][Ss][Ee][Rr][Ss]\\)[^\\/\s"'<>|]+/g;
const unixUserFolderPattern = /(\/(?:home|Users)\/)[^/\s"'<>|]+/g;
const tokenPattern = /[A-Za-z0-9_\-+/=]{40,}/g;

/**
 * The order matters: a data URL's payload must go before the token rule can
 * claim it, and the placeholders hold characters outside the token alphabet
 * so the token rule never eats them.
 */
export function redactDiagnosticText(value: unknown): string {
  if (typeof value !== 'string') return '';
  return value
    .replace(dataUrlPattern, '[内嵌图片数据]')
    .replace(windowsUserFolderPattern, '$1<用户>')
    .replace(unixUserFolderPattern, '$1<user>')
    .replace(tokenPattern, '[疑似令牌已移除]')
    .replace(/\s+/g, ' ')
    .trim();
}

export function errorMessageText(message: unknown): string {
  return redactDiagnosticText(message).slice(0, maxMessageLength);
}

function stackLines(stack: unknown): string[] {
  return typeof stack === 'string' ? stack.split('\n') : [];
}

export function errorStackText(stack: unknown): string {
  return stackLines(stack)
    .slice(0, maxStackLines)
    .map((line) => redactDiagnosticText(line))
    .join('\n')
    .slice(0, maxStackLength);
}

export function stackTop(stack: unknown): string {
  return stackLines(stack)
    .filter((line) => line !== '')
    .slice(0, stackTopLines)
    .join(' | ')
    .slice(0, stackTopLength);
}

/** Message and stack are the already redacted and cut texts. */
export function errorSignature(kind: string, message: string, stack: string): string {
  return `${kind}::${message.slice(0, signatureMessageLength)}::${stackTop(stack)}`;
}

// --- reading -------------------------------------------------------------------

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function isNumber(value: unknown): value is number {
  return typeof value === 'number' && Number.isFinite(value);
}

function entryFromStored(value: unknown): ErrorLogEntry | null {
  if (!isRecord(value)) return null;
  const { signature, message } = value;
  if (typeof signature !== 'string' || typeof message !== 'string') return null;
  return {
    signature,
    message,
    kind: errorKinds.includes(value.kind as ErrorKind) ? (value.kind as ErrorKind) : 'window',
    stack: typeof value.stack === 'string' ? value.stack : '',
    count: isNumber(value.count) && value.count > 0 ? value.count : 1,
    firstAt: isNumber(value.firstAt) ? value.firstAt : 0,
    lastAt: isNumber(value.lastAt) ? value.lastAt : 0,
  };
}

export function loadErrorLog(): ErrorLogEntry[] {
  const stored = storageGetJson<unknown>(storageKeys.velmoraErrorLog, null);
  if (!Array.isArray(stored)) return [];
  const entries: ErrorLogEntry[] = [];
  for (const value of stored) {
    const entry = entryFromStored(value);
    if (entry) entries.push(entry);
  }
  return entries;
}

export function loadErrorLogMeta(): ErrorLogMeta {
  const stored = storageGetJson<unknown>(storageKeys.velmoraErrorLogMeta, null);
  const meta = isRecord(stored) ? stored : {};
  return {
    total: isNumber(meta.total) ? meta.total : 0,
    kinds: isNumber(meta.kinds) ? meta.kinds : 0,
    firstAt: isNumber(meta.firstAt) ? meta.firstAt : null,
    lastAt: isNumber(meta.lastAt) ? meta.lastAt : null,
  };
}

export function errorLogMetaOf(entries: readonly ErrorLogEntry[]): ErrorLogMeta {
  let total = 0;
  let firstAt: number | null = null;
  let lastAt: number | null = null;
  for (const entry of entries) {
    total += entry.count;
    for (const t of [entry.firstAt, entry.lastAt]) {
      if (!(t > 0)) continue;
      if (firstAt === null || t < firstAt) firstAt = t;
      if (lastAt === null || t > lastAt) lastAt = t;
    }
  }
  return { total, kinds: entries.length, firstAt, lastAt };
}

// --- recording -----------------------------------------------------------------

interface ErrorLike {
  message: string;
  stack?: unknown;
}

// Errors from another realm (a frame) or DOM exceptions may fail instanceof.
function isErrorLike(value: unknown): value is ErrorLike {
  return value instanceof Error || (isRecord(value) && typeof value.message === 'string');
}

function textOf(value: unknown): string {
  if (value === undefined || value === null) return '';
  try {
    return String(value);
  } catch {
    return '';
  }
}

export function recordError(input: ErrorInput): void {
  try {
    const raw = input.message;
    const message = errorMessageText(isErrorLike(raw) ? raw.message : textOf(raw));
    if (message === '') return;

    let rawStack: unknown = '';
    if (input.stack !== undefined && input.stack !== null) rawStack = input.stack;
    else if (isErrorLike(raw)) rawStack = raw.stack;
    const stack = errorStackText(typeof rawStack === 'string' ? rawStack : textOf(rawStack));

    const at = isNumber(input.at) ? input.at : Date.now();
    const kind = input.kind;
    const signature = errorSignature(kind, message, stack);

    const entries = loadErrorLog();
    const index = entries.findIndex((entry) => entry.signature === signature);
    if (index >= 0) {
      const seen = entries[index];
      entries[index] = { ...seen, count: seen.count + 1, lastAt: at };
    } else {
      entries.unshift({ signature, kind, message, stack, count: 1, firstAt: at, lastAt: at });
    }
    // The entry seen first longest ago falls off, however often it recurred.
    const kept = entries.slice(0, maxErrorLogEntries);
    storageSetJson(storageKeys.velmoraErrorLog, kept);
    storageSetJson(storageKeys.velmoraErrorLogMeta, errorLogMetaOf(kept));

    const listener = ledgerListener;
    const entry = kept.find((e) => e.signature === signature);
    if (listener && entry) {
      try {
        listener(entry);
      } catch {
        // A failing listener must not affect the record.
      }
    }
  } catch {
    // Recording an error must never raise one.
  }
}

export function clearErrorLog(): void {
  try {
    storageRemove(storageKeys.velmoraErrorLog);
    storageSetJson(storageKeys.velmoraErrorLogMeta, { total: 0, kinds: 0, firstAt: null, lastAt: null });
  } catch {
    // Best effort.
  }
}

// --- report texts ----------------------------------------------------------------

const pad2 = (n: number) => String(n).padStart(2, '0');

export function formatDateTime(date: Date): string {
  return `${date.getFullYear()}-${pad2(date.getMonth() + 1)}-${pad2(date.getDate())} ${pad2(date.getHours())}:${pad2(date.getMinutes())}`;
}

export function diagnosticsFileName(date: Date = new Date()): string {
  const stamp = `${date.getFullYear()}-${pad2(date.getMonth() + 1)}-${pad2(date.getDate())}-${pad2(date.getHours())}${pad2(date.getMinutes())}`;
  return `${productTitle} 诊断报告-${stamp}.txt`;
}

export function diagnosticsEnvironment(): Map<string, string> {
  const env = new Map<string, string>();
  try {
    env.set('应用版本', textOf(appVersion));
    const nav = typeof navigator === 'undefined' ? undefined : navigator;
    env.set('平台', textOf(nav?.platform));
    env.set('用户代理', textOf(nav?.userAgent));
    env.set('语言', textOf(nav?.language));
  } catch {
    // Keep what was gathered so far.
  }
  return env;
}

export const diagnosticsReportHeader = [
  `${productTitle} 诊断报告`,
  '─'.repeat(28),
  '这份文件里有什么：错误类型、出现次数、错误信息、栈顶，以及应用版本与系统信息。',
  '不含你的文档内容 —— 报告里不会出现任何正文、文件名或图片。',
  '它不会自动上传到任何地方；是你自己决定发给谁。',
  '',
].join('\n');

export function errorSummaryText(date: Date = new Date()): string {
  try {
    const entries = loadErrorLog();
    const lines = [`${productTitle} 错误摘要 · ${formatDateTime(date)}`];
    if (entries.length === 0) {
      lines.push('（没有记录到错误）');
      return lines.join('\n');
    }
    const meta = loadErrorLogMeta();
    lines.push(`共 ${meta.total} 次 / ${meta.kinds} 类`);
    if (meta.firstAt !== null) lines.push(`首次 ${formatDateTime(new Date(meta.firstAt))}`);
    lines.push('');
    for (const entry of entries) {
      lines.push(`· [${entry.kind}] ×${entry.count} ${entry.message}`);
      if (entry.stack) lines.push(`  ${stackTop(entry.stack)}`);
    }
    return lines.join('\n');
  } catch {
    return '读取错误记录失败';
  }
}

export function diagnosticsReport(date: Date = new Date()): string {
  try {
    const lines = ['', `生成时间：${formatDateTime(date)}`];
    for (const [name, value] of diagnosticsEnvironment()) {
      if (value !== '') lines.push(`${name}：${value}`);
    }
    lines.push('');
    const entries = loadErrorLog();
    if (entries.length === 0) {
      lines.push('没有记录到错误。');
    } else {
      const meta = loadErrorLogMeta();
      lines.push(`共 ${meta.total} 次 / ${meta.kinds} 类：`);
      entries.forEach((entry) => {
        lines.push('');
        const when = new Date(entry.lastAt !== 0 ? entry.lastAt : entry.firstAt);
        lines.push(`· [${entry.kind}] ×${entry.count}\u3000${formatDateTime(when)}`);
        lines.push(`  信息：${entry.message}`);
        if (entry.stack) lines.push(`  栈顶：${entry.stack}`);
      });
    }
    return diagnosticsReportHeader + lines.join('\n') + '\n';
  } catch {
    return `${diagnosticsReportHeader}\n（生成报告时出错，账本可能已损坏）\n`;
  }
}
