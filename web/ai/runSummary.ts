// Where a run stands, read from its lines: the steps with their states, the
// images named, whether it failed; and the elapsed time as the card shows it.
import type { RunSummary } from './pipelineRecords';
import { extractArtifacts } from './pipelineArtifacts';
import { parseSteps } from './pipelineSteps';

export const pipelineFailureMarkers = ['[错误]', 'Traceback (most recent call last)', 'RuntimeError:', '[error]'] as const;

/** After a successful run of these, the run's image is shown on the canvas. */
export const artifactPreviewSubcommands: ReadonlySet<string> = new Set(['auto', 'detail', 'study', 'upscale', 'product']);

export function lineHasFailureMarker(line: string): boolean {
  return pipelineFailureMarkers.some((marker) => line.includes(marker));
}

export function hasFailureMarker(lines: readonly string[]): boolean {
  return lines.some(lineHasFailureMarker);
}

export interface SummaryOptions {
  running: boolean;
  /** The outcome when the caller knows it; else the failure markers decide. */
  failed?: boolean;
}

export function summaryLabel(lastStepLabel: string | null, state: 'done' | 'active' | 'failed', running: boolean, lineCount: number): string {
  if (lastStepLabel !== null) {
    const suffix = state === 'active' ? ' · 进行中' : state === 'failed' ? ' · 出错' : ' · 已完成';
    return lastStepLabel + suffix;
  }
  if (running) return '启动流水线…';
  return lineCount > 0 ? '流水线已结束' : '';
}

export function lastStepState(failed: boolean, running: boolean): 'done' | 'active' | 'failed' {
  if (failed) return 'failed';
  return running ? 'active' : 'done';
}

export function summarizeRun(lines: readonly string[], options: SummaryOptions): RunSummary {
  const failed = options.failed ?? hasFailureMarker(lines);
  const last = lastStepState(failed, options.running);
  const parsed = parseSteps(lines);
  const steps = parsed.map((step, k) => ({ ...step, state: k === parsed.length - 1 ? last : ('done' as const) }));
  const lastLabel = steps.length > 0 ? steps[steps.length - 1].label : null;
  return { steps, label: summaryLabel(lastLabel, last, options.running, lines.length), artifacts: extractArtifacts(lines), failed };
}

/** Whole seconds, halves up, never below 0; minutes without an hour unit. */
export function formatElapsed(ms: number): string {
  const s = Number.isFinite(ms) ? Math.max(0, Math.round(ms / 1000)) : 0;
  if (s < 60) return `${s} 秒`;
  return `${Math.floor(s / 60)} 分 ${s % 60} 秒`;
}
