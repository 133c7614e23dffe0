// Thin calls of the pipeline commands and the live log. Nothing is caught,
// retried or timed here: a refusal reaches the caller with the host's text.
import type { PipelineConfig } from './aiSettings';
import type { DetectResult, FileEntry, LogLine, RunResult } from './pipelineRecords';
import { invokePipeline, listenPipelineEvent } from '../host/hostAdapter';

export const aiImageLogEvent = 'ai-image-log';

const orNull = (text: string) => (text === '' ? null : text);

/** An empty folder lets the host look for its own; texts go untrimmed (the host trims). */
export function detectPipeline(config: PipelineConfig): Promise<DetectResult> {
  return invokePipeline<DetectResult>('ai_image_detect', { root: orNull(config.pipelineRoot), python: orNull(config.python) });
}

/** Resolves when the run has ended; without a limit the host's default applies. */
export function runPipeline(config: PipelineConfig, args: readonly string[], timeoutSecs?: number): Promise<RunResult> {
  return invokePipeline<RunResult>('ai_image_run', {
    root: config.pipelineRoot,
    args: [...args],
    python: orNull(config.python),
    timeoutSecs: timeoutSecs ?? null,
  });
}

export function listPipelineJobs(root: string): Promise<FileEntry[]> {
  return invokePipeline<FileEntry[]>('ai_image_list_jobs', { root });
}

/** Newest first, as the host sorts them. */
export function listPipelineOutputs(root: string): Promise<FileEntry[]> {
  return invokePipeline<FileEntry[]>('ai_image_list_outputs', { root });
}

/**
 * Every run's lines, whoever started it (the event carries no run identity).
 * Wait for the subscription before starting a run, and end it once the run's
 * call has settled; a subscription that cannot be made gives no lines.
 */
export function listenPipelineLog(handler: (line: LogLine) => void): Promise<() => void> {
  return listenPipelineEvent<LogLine>(aiImageLogEvent, handler);
}
