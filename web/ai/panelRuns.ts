// What the image panel sends and what it writes about a run: the argument
// lists of its buttons (each value one argument, whatever spaces or line
// breaks it holds), the command it shows, the final texts, and which output
// an "auto" run made when its log names none.
import type { FileEntry, RunResult } from './pipelineRecords';

export type LongImageType = 'detail' | 'study';

export const longImageTypes: readonly { id: LongImageType; label: string }[] = [
  { id: 'detail', label: '电商详情长图' },
  { id: 'study', label: '研学报名长图' },
];

export interface AutoRunFields {
  brief: string;
  type: LongImageType;
  brand: string;
  renderAfter: boolean;
}

export function autoRunArgs({ brief, type, brand, renderAfter }: AutoRunFields): string[] {
  const args = ['auto', brief.trim(), '--type', type];
  if (brand.trim() !== '') args.push('--brand', brand.trim());
  if (renderAfter) args.push('--render');
  return args;
}

export function renderRunArgs(kind: LongImageType, jobRel: string): string[] {
  return [kind, jobRel];
}

export const statusRunArgs: readonly string[] = ['status'];

/** Always "python", whatever program the host will use; unquoted. */
export function displayCommand(args: readonly string[]): string {
  return `python pipeline.py ${args.join(' ')}`;
}

export const imageTask = { kind: 'image', title: 'AI 出图', stage: '启动流水线…', cancellable: false } as const;

export const snippetLimit = 60;

/** The last 60 code units of a line, never starting on the second half of a surrogate pair. */
export function lineSnippet(line: string): string {
  if (line.length <= snippetLimit) return line;
  const cut = line.slice(line.length - snippetLimit);
  const first = cut.charCodeAt(0);
  return first >= 0xdc00 && first <= 0xdfff ? cut.slice(1) : cut;
}

export function runText(result: Pick<RunResult, 'stdout' | 'stderr'>): string {
  const parts = [result.stdout, result.stderr].filter((part) => part !== '');
  return parts.length > 0 ? parts.join('\n') : '(无输出)';
}

export function exitNote(result: Pick<RunResult, 'code' | 'timed_out'>): string {
  return `退出码 ${result.code}${result.timed_out ? '（超时中止）' : ''}`;
}

/** The card's lines once a run has answered: its own output replaces the live log. */
export function finalRunLines(display: string, text: string): string[] {
  return [`$ ${display}`, ...text.split(/\r?\n/)];
}

export function finalRunOutput(display: string, result: RunResult): string {
  return `$ ${display}\n${runText(result)}\n${exitNote(result)}`;
}

export function failedCallText(error: unknown): string {
  return `调用失败：${errorText(error)}`;
}

/** A rejection's text: the host's own string, an error's message, or the value as text. */
export function errorText(error: unknown): string {
  if (typeof error === 'string') return error;
  if (error instanceof Error) return error.message;
  return String(error);
}

/**
 * The newest output modified no earlier than 5 s before the run started (at
 * whole-second precision); the first listed among equals. Null when none.
 */
export function outputSince(outputs: readonly FileEntry[], runStartedAt: number): FileEntry | null {
  let best: FileEntry | null = null;
  for (const entry of outputs) {
    if (entry.modified * 1000 < runStartedAt - 5000) continue;
    if (best === null || entry.modified > best.modified) best = entry;
  }
  return best;
}
