// The AI jobs started since the application opened (pipeline runs, detail
// generations): one record per job, newest first, in memory only. Every
// operation returns a new list and leaves its input alone.

export type AiTaskState = 'running' | 'done' | 'failed' | 'canceled';

export interface AiTask {
  id: string;
  kind: string;
  title: string;
  stage: string;
  snippet: string;
  state: AiTaskState;
  startedAt: number;
  endedAt: number | null;
  note: string;
  cancellable: boolean;
}

export interface AiTaskInput {
  kind: string;
  title: string;
  stage?: string;
  cancellable?: boolean;
  now?: number;
}

export const maxAiTasks = 12;
export const defaultTaskStage = '准备中…';

// One counter for every kind, for as long as the page lives; ids are never reused.
let taskCounter = 0;

export function nextTaskId(kind: string): string {
  taskCounter += 1;
  return `task-${kind}-${taskCounter}`;
}

export function createTask({ kind, title, stage, cancellable, now }: AiTaskInput): AiTask {
  return {
    id: nextTaskId(kind),
    kind,
    title,
    stage: stage ?? defaultTaskStage,
    snippet: '',
    state: 'running',
    startedAt: now ?? Date.now(),
    endedAt: null,
    note: '',
    cancellable: cancellable !== false,
  };
}

/** What a producer changes while its task runs (in practice the stage and the snippet). */
export type AiTaskPatch = Partial<Pick<AiTask, 'title' | 'stage' | 'snippet' | 'note' | 'cancellable'>>;

/**
 * The running task gets the fields; an ended or missing one changes nothing.
 * Identity and life (id, state, times) are never patched: only a finish ends a task.
 */
export function patchTask(list: readonly AiTask[], id: string, fields: AiTaskPatch): AiTask[] {
  return list.map((task) =>
    task.id === id && task.state === 'running'
      ? { ...task, ...fields, id: task.id, state: task.state, startedAt: task.startedAt, endedAt: task.endedAt }
      : task,
  );
}

function endStage(state: AiTaskState): string {
  if (state === 'done') return '已完成';
  if (state === 'failed') return '出错';
  return '已取消';
}

/** Ends the task once; a second finish, or one for a task no longer listed, changes nothing. */
export function finishTask(
  list: readonly AiTask[],
  id: string,
  state: Exclude<AiTaskState, 'running'>,
  note = '',
  endedAt: number = Date.now(),
): AiTask[] {
  return list.map((task) =>
    task.id === id && task.state === 'running'
      ? { ...task, state, note: note !== '' ? note : task.note, endedAt, stage: endStage(state), cancellable: false }
      : task,
  );
}

export function removeTask(list: readonly AiTask[], id: string): AiTask[] {
  return list.filter((task) => task.id !== id);
}

export function findTask(list: readonly AiTask[], id: string | null | undefined): AiTask | null {
  if (!id) return null;
  return list.find((task) => task.id === id) ?? null;
}

/** "59 秒", "1 分 0 秒", "1 小时 2 分". */
export function formatTaskDuration(ms: number): string {
  const s = Math.max(0, Math.floor(ms / 1000 + 0.5));
  if (s < 60) return `${s} 秒`;
  const m = Math.floor(s / 60);
  if (m < 60) return `${m} 分 ${s % 60} 秒`;
  return `${Math.floor(m / 60)} 小时 ${m % 60} 分`;
}

export function taskElapsedText(task: AiTask, now: number): string {
  const d = Math.max(0, (task.endedAt ?? now) - task.startedAt);
  const under = d < 1000;
  const duration = formatTaskDuration(d);
  switch (task.state) {
    case 'running':
      return under ? '刚开始' : `已跑 ${duration}`;
    case 'done':
      return under ? '不到 1 秒' : `用时 ${duration}`;
    case 'failed':
      return under ? '不到 1 秒后出错' : `${duration} 后出错`;
    default:
      return under ? '不到 1 秒后取消' : `${duration} 后取消`;
  }
}
