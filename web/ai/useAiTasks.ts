// The root component's one task list. Its operations keep their identity for
// the component's whole life and apply each change to the latest list, so two
// jobs that report at the same time never undo each other's updates.
import { useCallback, useMemo, useState } from 'react';
import {
  createTask,
  finishTask,
  maxAiTasks,
  patchTask,
  removeTask,
  type AiTask,
  type AiTaskInput,
  type AiTaskPatch,
  type AiTaskState,
} from './aiTasks';

export interface AiTaskList {
  list: AiTask[];
  /** Puts the new task first (12 kept, the oldest dropped whatever its state) and answers its id. */
  start: (input: AiTaskInput) => string;
  patch: (id: string, fields: AiTaskPatch) => void;
  finish: (id: string, state: Exclude<AiTaskState, 'running'>, note?: string) => void;
  remove: (id: string) => void;
  /** Keeps only the running tasks. */
  clearFinished: () => void;
}

export function useAiTasks(): AiTaskList {
  const [list, setList] = useState<AiTask[]>([]);
  const start = useCallback((input: AiTaskInput) => {
    // Made here, not inside the updater, so a repeated updater (StrictMode)
    // cannot draw a second id.
    const task = createTask(input);
    setList((current) => [task, ...current].slice(0, maxAiTasks));
    return task.id;
  }, []);
  const patch = useCallback((id: string, fields: AiTaskPatch) => setList((current) => patchTask(current, id, fields)), []);
  const finish = useCallback((id: string, state: Exclude<AiTaskState, 'running'>, note = '') => {
    const endedAt = Date.now();
    setList((current) => finishTask(current, id, state, note, endedAt));
  }, []);
  const remove = useCallback((id: string) => setList((current) => removeTask(current, id)), []);
  const clearFinished = useCallback(() => setList((current) => current.filter((task) => task.state === 'running')), []);
  return useMemo(() => ({ list, start, patch, finish, remove, clearFinished }), [list, start, patch, finish, remove, clearFinished]);
}
