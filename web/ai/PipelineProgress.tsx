// The progress card of a pipeline run: where it stands, its steps, the last
// image it named and the newest lines of its log. It reads a `PipelineLog`,
// whose summary is carried along as lines arrive, so drawing the card costs the
// same for a long log as for a short one.
import { memo, useEffect, useMemo, useRef, useState } from 'react';
import { frameBatch } from './frameBatch';
import type { PipelineStep, StepState } from './pipelineRecords';
import { PipelineLog } from './pipelineLog';
import { lastPathComponent } from './pipelineSteps';
import { formatElapsed } from './runSummary';

export interface PipelineProgressProps {
  /** The log to show: either the lines themselves or a log that grows in place (the card follows it by itself). */
  lines?: readonly string[];
  log?: PipelineLog;
  running: boolean;
  /** Given when the caller knows the outcome; else the failure markers in the lines decide. */
  failed?: boolean;
  elapsedMs: number;
  onPreviewArtifact?: (artifact: string) => void;
}

export const shownLogLines = 40;

const dotColour: Record<StepState, string> = {
  done: 'bg-emerald-500',
  active: 'bg-accent',
  failed: 'bg-red-500',
};

const labelColour: Record<StepState, string> = {
  done: 'text-ink-muted',
  active: 'text-ink',
  failed: 'text-red-600',
};

const StepEntry = memo(function StepEntry({ script, label, detail, state, last }: PipelineStep & { last: boolean }) {
  const s = state ?? 'done';
  return (
    <li className="relative flex min-w-[56px] flex-1 flex-col items-center gap-1" data-step-state={s}>
      {!last && <span aria-hidden="true" className="absolute left-1/2 top-[4px] h-px w-full bg-border" />}
      <span className="relative inline-flex h-2 w-2">
        {s === 'active' && <span className="absolute inline-flex h-full w-full animate-ping rounded-full bg-accent opacity-75" />}
        <span className={`relative inline-flex h-2 w-2 rounded-full ${dotColour[s]}`} />
      </span>
      <span className={`max-w-[96px] truncate text-[10px] ${labelColour[s]}`} title={detail === '' ? script : `${script} ${detail}`}>
        {label}
      </span>
    </li>
  );
});

function isRedLine(line: string): boolean {
  return line.includes('[错误]') || line.includes('Traceback');
}

function pill(failed: boolean, running: boolean, lineCount: number): { text: string; className: string } {
  if (failed) return { text: '出错', className: 'bg-red-500/15 text-red-600' };
  if (running) return { text: '进行中', className: 'bg-accent/15 text-accent' };
  if (lineCount > 0) return { text: '已完成', className: 'bg-emerald-500/15 text-emerald-700' };
  return { text: '待启动', className: 'bg-surface-muted text-ink-muted' };
}

/**
 * The version of a log that grows in place, as drawn: bumped at most once per
 * frame however many lines arrived, so only this card redraws during a burst.
 */
function useLogVersion(log: PipelineLog | undefined): number {
  const [version, setVersion] = useState(log?.version ?? 0);
  useEffect(() => {
    if (!log) return;
    const batch = frameBatch(() => setVersion(log.version));
    setVersion(log.version);
    const off = log.subscribe(batch.schedule);
    return () => {
      off();
      batch.cancel();
    };
  }, [log]);
  return version;
}

export function PipelineProgress({ lines, log, running, failed, elapsedMs, onPreviewArtifact }: PipelineProgressProps) {
  const fromLines = useMemo(() => (log ? null : new PipelineLog(lines ?? [])), [log, lines]);
  const shown = log ?? (fromLines as PipelineLog);
  const version = useLogVersion(log);
  const summary = shown.summary({ running, failed });
  const { steps, stepKeys, label, lastArtifact } = summary;
  const count = shown.length;
  const done = steps.filter((step) => step.state === 'done').length;
  const status = pill(summary.failed, running, count);
  const rows = shown.tail(shownLogLines);

  // Every new line scrolls the box to its bottom, also once the log is full
  // and its length no longer changes.
  const box = useRef<HTMLDivElement>(null);
  const drawn = log ? version : shown.version + (lines?.length ?? 0);
  useEffect(() => {
    const el = box.current;
    if (el) el.scrollTop = el.scrollHeight;
  }, [drawn, shown]);

  return (
    <div className="flex flex-col gap-2 rounded-lg border border-border bg-surface p-3 text-ink" data-testid="pipeline-progress">
      <div className="flex min-w-0 items-center gap-2 text-[11px]">
        <span className="shrink-0 font-medium">工作流</span>
        <span className={`shrink-0 rounded-full px-2 py-0.5 ${status.className}`} data-testid="pipeline-pill">
          {status.text}
        </span>
        <span className="min-w-0 flex-1 truncate text-ink-muted" title={label} data-testid="pipeline-label">
          {label === '' ? '点「生成」后这里会显示流水线走到哪一步' : label}
        </span>
        {(steps.length > 0 || running) && (
          <span className="shrink-0 tabular-nums text-ink-muted" data-testid="pipeline-counter">
            {steps.length > 0 ? `${done}/${steps.length} 步 · ` : ''}
            {formatElapsed(elapsedMs)}
          </span>
        )}
      </div>
      {steps.length > 0 && (
        <ol className="flex overflow-x-auto pb-1" data-testid="pipeline-steps">
          {steps.map((step, k) => (
            <StepEntry key={stepKeys[k]} {...step} last={k === steps.length - 1} />
          ))}
        </ol>
      )}
      {lastArtifact !== null && (
        <div className="flex min-w-0 items-center gap-2 text-[11px]" data-testid="pipeline-artifact">
          <span className="min-w-0 flex-1 truncate" title={lastArtifact}>
            产物：{lastPathComponent(lastArtifact)}
          </span>
          {onPreviewArtifact && (
            <button
              type="button"
              className="shrink-0 rounded border border-border px-1.5 py-0.5 hover:bg-surface-muted"
              onClick={() => onPreviewArtifact(lastArtifact)}
            >
              去画布看
            </button>
          )}
        </div>
      )}
      {count > 0 && (
        <div ref={box} className="max-h-[96px] overflow-y-auto rounded bg-surface-muted px-2 py-1 font-mono text-[10px] leading-[14px]" data-testid="pipeline-log">
          {rows.map((row) => (
            <div key={row.seq} className={`whitespace-pre-wrap break-all ${isRedLine(row.line) ? 'text-red-600' : 'text-ink-muted'}`}>
              {row.line === '' ? ' ' : row.line}
            </div>
          ))}
        </div>
      )}
    </div>
  );
}
