import { describe, expect, it, vi } from 'vitest';
import { createTask, finishTask, findTask, formatTaskDuration, patchTask, removeTask, taskElapsedText, type AiTask } from './aiTasks';

function task(fields: Partial<AiTask> = {}): AiTask {
  return { ...createTask({ kind: 'detail', title: 't', now: 1000 }), ...fields };
}

describe('ids', () => {
  it('one counter for every kind, from 1 at the page start, never reused', async () => {
    vi.resetModules();
    const fresh = await import('./aiTasks');
    expect(fresh.createTask({ kind: 'image', title: 'AI 出图' }).id).toBe('task-image-1');
    expect(fresh.createTask({ kind: 'detail', title: 'x' }).id).toBe('task-detail-2');
    expect(fresh.nextTaskId('image')).toBe('task-image-3');
  });
});

describe('createTask', () => {
  it.each([
    [{}, '准备中…', true],
    [{ stage: '启动流水线…', cancellable: false }, '启动流水线…', false],
    [{ cancellable: undefined }, '准备中…', true],
  ])('%j', (extra, stage, cancellable) => {
    const t = createTask({ kind: 'image', title: 'AI 出图', now: 5, ...extra });
    expect(t).toMatchObject({ kind: 'image', title: 'AI 出图', stage, cancellable, snippet: '', note: '', state: 'running', startedAt: 5, endedAt: null });
  });
});

describe('list operations', () => {
  const a = task({ id: 'a' });
  const b = task({ id: 'b', note: 'earlier note' });
  const list = [a, b];

  it('patch changes the running task only, and never its id, state or times', () => {
    const next = patchTask(list, 'a', { stage: '正在解析…', snippet: 'abc', ...({ state: 'done', endedAt: 9, id: 'z' } as object) });
    expect(next[0]).toEqual({ ...a, stage: '正在解析…', snippet: 'abc' });
    expect(next[1]).toBe(b);
    expect(list[0]).toBe(a);
  });

  it.each([
    ['done', 'ok', '已完成', 'ok'],
    ['failed', '', '出错', 'earlier note'],
    ['failed', 'boom', '出错', 'boom'],
    ['canceled', '已取消', '已取消', '已取消'],
  ] as const)('finish %s with note %j', (state, note, stage, keptNote) => {
    const [, ended] = finishTask(list, 'b', state, note, 4000);
    expect(ended).toEqual({ ...b, state, note: keptNote, stage, endedAt: 4000, cancellable: false });
  });

  it('the first outcome stays: a second finish and a late patch change nothing', () => {
    const once = finishTask(list, 'a', 'done', 'first', 2000);
    expect(finishTask(once, 'a', 'failed', 'second', 3000)[0]).toEqual(once[0]);
    expect(patchTask(once, 'a', { snippet: 'late line' })[0]).toEqual(once[0]);
  });

  it('an id that is not listed changes nothing', () => {
    expect(patchTask(list, 'gone', { stage: 'x' })).toEqual(list);
    expect(finishTask(list, 'gone', 'done')).toEqual(list);
    expect(removeTask(list, 'gone')).toEqual(list);
  });

  it('remove and find', () => {
    expect(removeTask(list, 'a')).toEqual([b]);
    expect(findTask(list, 'b')).toBe(b);
    expect(findTask(list, '')).toBeNull();
    expect(findTask(list, null)).toBeNull();
    expect(findTask(list, 'gone')).toBeNull();
  });
});

describe('durations', () => {
  it.each([
    [0, '0 秒'],
    [-5000, '0 秒'],
    [499, '0 秒'],
    [500, '1 秒'],
    [59_400, '59 秒'],
    [59_500, '1 分 0 秒'],
    [61_000, '1 分 1 秒'],
    [3_599_499, '59 分 59 秒'],
    [3_599_500, '1 小时 0 分'],
    [3_600_000, '1 小时 0 分'],
    [3_725_000, '1 小时 2 分'],
    [90_061_000, '25 小时 1 分'],
  ])('%i ms: %s', (ms, text) => {
    expect(formatTaskDuration(ms)).toBe(text);
  });

  it.each([
    ['running', null, 999, '刚开始'],
    ['running', null, 1000, '已跑 1 秒'],
    ['done', 999, 0, '不到 1 秒'],
    ['done', 3_600_000, 0, '用时 1 小时 0 分'],
    ['failed', 500, 0, '不到 1 秒后出错'],
    ['failed', 65_000, 0, '1 分 5 秒 后出错'],
    ['canceled', 0, 0, '不到 1 秒后取消'],
    ['canceled', 2000, 0, '2 秒 后取消'],
    // A clock behind the start never gives a negative time.
    ['running', null, -10_000, '刚开始'],
  ] as const)('%s, ended after %s ms, now +%s ms: %s', (state, endedAfter, nowAfter, text) => {
    const t = task({ state, startedAt: 1_000_000, endedAt: endedAfter === null ? null : 1_000_000 + endedAfter });
    expect(taskElapsedText(t, 1_000_000 + nowAfter)).toBe(text);
  });
});
