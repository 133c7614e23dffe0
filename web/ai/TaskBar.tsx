// The strip under the mode switcher that shows every AI job of this run:
// running ones with their stage, newest output and elapsed time, ended ones as
// chips that stay until the user removes them.
import { useEffect, useState } from 'react';
import { taskElapsedText, type AiTask, type AiTaskState } from './aiTasks';

export interface TaskBarProps {
  tasks: readonly AiTask[];
  onCancel: (id: string) => void;
  onRemove: (id: string) => void;
  onClearFinished: () => void;
}

const dotColour: Record<AiTaskState, string> = {
  running: 'bg-accent',
  done: 'bg-emerald-500',
  failed: 'bg-red-500',
  canceled: 'bg-ink-muted/40',
};

export function TaskStateDot({ state }: { state: AiTaskState }) {
  return (
    <span aria-hidden="true" className="relative inline-flex h-2 w-2 shrink-0" data-task-dot={state}>
      {state === 'running' && <span className="absolute inline-flex h-full w-full animate-ping rounded-full bg-accent opacity-75" />}
      <span className={`relative inline-flex h-2 w-2 rounded-full ${dotColour[state]}`} />
    </span>
  );
}

// The strip's own clock: ticks every second while there is anything to show,
// set up again when the number of tasks changes.
function useClock(count: number): number {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    if (count === 0) return;
    setNow(Date.now());
    const timer = setInterval(() => setNow(Date.now()), 1000);
    return () => clearInterval(timer);
  }, [count]);
  return now;
}

export function TaskBar({ tasks, onCancel, onRemove, onClearFinished }: TaskBarProps) {
  const now = useClock(tasks.length);
  if (tasks.length === 0) return null;
  const running = tasks.filter((task) => task.state === 'running');
  const ended = tasks.filter((task) => task.state !== 'running');
  return (
    <div role="status" aria-live="polite" data-ai-task-bar="" className="flex shrink-0 flex-col gap-1 border-b border-border bg-surface px-2 py-1 text-ink">
      {running.map((task) => (
        <div
          key={task.id}
          data-ai-task={task.id}
          data-ai-task-state={task.state}
          className="flex min-w-0 items-center gap-2 rounded-md bg-accent/10 px-2 py-1 text-[11px]"
        >
          <TaskStateDot state={task.state} />
          <span className="shrink-0 font-medium" title={task.title}>
            {task.title}
          </span>
          <span className="min-w-0 flex-1 truncate text-ink-muted" title={task.note !== '' ? task.note : task.stage}>
            {task.stage}
          </span>
          {task.snippet !== '' && (
            <span className="hidden max-w-[28ch] truncate font-mono text-[10px] text-ink-muted md:inline-block" data-ai-task-snippet="">
              {task.snippet}
            </span>
          )}
          <span className="ml-auto shrink-0 text-right tabular-nums text-ink-muted">{taskElapsedText(task, now)}</span>
          {task.cancellable && (
            <button
              type="button"
              className="shrink-0 rounded border border-border bg-surface px-1.5 py-0.5 hover:bg-surface-muted"
              onClick={() => onCancel(task.id)}
            >
              取消
            </button>
          )}
        </div>
      ))}
      {running.length > 0 && (
        <div className="flex gap-2 px-2 text-[10px] text-ink-muted">
          <span>{running.length} 个任务在跑</span>
          <span>关掉面板不影响它们，跑完会留在这儿</span>
        </div>
      )}
      {ended.length > 0 && (
        <div className="flex flex-wrap items-center gap-1.5 text-[10px]">
          {ended.map((task) => (
            <span
              key={task.id}
              data-ai-task={task.id}
              data-ai-task-state={task.state}
              className="inline-flex max-w-full items-center gap-1 rounded-full border border-border bg-surface-muted px-2 py-0.5"
            >
              <TaskStateDot state={task.state} />
              <span className="font-medium">{task.title}</span>
              <span className="truncate text-ink-muted">{task.state === 'failed' && task.note !== '' ? task.note : task.stage}</span>
              <span className="tabular-nums text-ink-muted">{taskElapsedText(task, now)}</span>
              <button
                type="button"
                title="从列表里去掉"
                aria-label={`从列表里去掉：${task.title}`}
                className="rounded px-1 leading-none text-ink-muted hover:bg-border hover:text-ink"
                onClick={() => onRemove(task.id)}
              >
                ×
              </button>
            </span>
          ))}
          <button
            type="button"
            title="已结束的任务不会自动消失，免得你回来时不知道刚才做没做成"
            className="rounded border border-border px-1.5 py-0.5 text-ink-muted hover:bg-surface-muted hover:text-ink"
            onClick={() => onClearFinished()}
          >
            清理已结束
          </button>
        </div>
      )}
    </div>
  );
}
