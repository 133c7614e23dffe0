// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, renderHook, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createTask, finishTask, type AiTask } from './aiTasks';
import { TaskBar } from './TaskBar';
import { useAiTasks } from './useAiTasks';

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe('useAiTasks', () => {
  it('newest first; the 13th start drops the oldest even while it runs, and a late finish for it changes nothing', () => {
    const { result } = renderHook(() => useAiTasks());
    const ids: string[] = [];
    act(() => {
      for (let i = 0; i < 13; i++) ids.push(result.current.start({ kind: 'image', title: `run ${i}` }));
    });
    expect(result.current.list).toHaveLength(12);
    expect(result.current.list[0].id).toBe(ids[12]);
    expect(result.current.list.map((t) => t.id)).not.toContain(ids[0]);
    const before = result.current.list;
    act(() => result.current.finish(ids[0], 'done', 'late'));
    expect(result.current.list).toEqual(before);
  });

  it('operations keep their identity and apply to the latest list: two jobs reporting together are both kept', () => {
    const { result, rerender } = renderHook(() => useAiTasks());
    const first = result.current;
    let a = '';
    let b = '';
    act(() => {
      a = first.start({ kind: 'image', title: 'A', cancellable: false });
      b = first.start({ kind: 'detail', title: 'B' });
      // Both updates before any render: neither may undo the other.
      first.patch(a, { snippet: 'log a' });
      first.patch(b, { stage: '正在生成详情页链接…' });
      first.finish(a, 'failed', '退出码 1');
    });
    rerender();
    for (const op of ['start', 'patch', 'finish', 'remove', 'clearFinished'] as const) expect(result.current[op]).toBe(first[op]);
    const [tb, ta] = result.current.list;
    expect(tb).toMatchObject({ id: b, stage: '正在生成详情页链接…', state: 'running' });
    expect(ta).toMatchObject({ id: a, snippet: 'log a', state: 'failed', note: '退出码 1', stage: '出错' });
  });

  it('clearFinished keeps the running tasks; with only running tasks nothing changes', () => {
    const { result } = renderHook(() => useAiTasks());
    let keep = '';
    act(() => {
      keep = result.current.start({ kind: 'detail', title: 'keep' });
      result.current.clearFinished();
    });
    const running = result.current.list;
    expect(running.map((t) => t.id)).toEqual([keep]);
    act(() => {
      const gone = result.current.start({ kind: 'image', title: 'gone' });
      result.current.finish(gone, 'canceled', '已取消');
      result.current.clearFinished();
    });
    expect(result.current.list.map((t) => t.id)).toEqual([keep]);
    act(() => result.current.remove(keep));
    expect(result.current.list).toEqual([]);
  });
});

function bar(tasks: AiTask[]) {
  const calls = { cancel: [] as string[], remove: [] as string[], clear: 0 };
  const view = render(
    <TaskBar tasks={tasks} onCancel={(id) => calls.cancel.push(id)} onRemove={(id) => calls.remove.push(id)} onClearFinished={() => calls.clear++} />,
  );
  return { ...view, calls };
}

describe('TaskBar', () => {
  const start = new Date('2026-03-01T10:00:00Z').getTime();
  beforeEach(() => {
    vi.useFakeTimers();
    vi.setSystemTime(start);
  });

  it('an empty list draws nothing and runs no timer', () => {
    const { container } = bar([]);
    expect(container.innerHTML).toBe('');
    expect(vi.getTimerCount()).toBe(0);
  });

  it('running rows, the summary, chips of ended tasks and their buttons', () => {
    const detail = { ...createTask({ kind: 'detail', title: '一句话生成商品详情', stage: '正在解析…', now: start }), snippet: '{"title":"保温杯"' };
    const image = createTask({ kind: 'image', title: 'AI 出图', stage: '启动流水线…', cancellable: false, now: start - 5000 });
    let ended = [createTask({ kind: 'image', title: '失败的', now: start - 70_000 }), createTask({ kind: 'detail', title: '做完的', now: start - 3000 }), createTask({ kind: 'detail', title: '没说原因', now: start - 1000 })];
    ended = finishTask(ended, ended[0].id, 'failed', '退出码 2（超时中止）', start - 5000);
    ended = finishTask(ended, ended[1].id, 'done', '已载入 5 个区块', start - 1000);
    ended = finishTask(ended, ended[2].id, 'failed', '', start - 500);
    const { container, calls } = bar([detail, image, ...ended]);

    const root = container.querySelector('[data-ai-task-bar]')!;
    expect(root.getAttribute('role')).toBe('status');
    expect(root.getAttribute('aria-live')).toBe('polite');
    const rows = [...container.querySelectorAll('[data-ai-task]')].map((el) => [el.getAttribute('data-ai-task'), el.getAttribute('data-ai-task-state'), el.textContent]);
    expect(rows).toEqual([
      [detail.id, 'running', '一句话生成商品详情正在解析…{"title":"保温杯"刚开始取消'],
      [image.id, 'running', 'AI 出图启动流水线…已跑 5 秒'],
      [ended[0].id, 'failed', '失败的退出码 2（超时中止）1 分 5 秒 后出错×'],
      [ended[1].id, 'done', '做完的已完成用时 2 秒×'],
      [ended[2].id, 'failed', '没说原因出错不到 1 秒后出错×'],
    ]);
    expect(root.textContent).toContain('2 个任务在跑关掉面板不影响它们，跑完会留在这儿');

    // Only the cancellable task offers a cancel button.
    const cancels = screen.getAllByRole('button', { name: '取消' });
    expect(cancels).toHaveLength(1);
    fireEvent.click(cancels[0]);
    fireEvent.click(screen.getAllByTitle('从列表里去掉')[1]);
    fireEvent.click(screen.getByRole('button', { name: '清理已结束' }));
    expect(calls).toEqual({ cancel: [detail.id], remove: [ended[1].id], clear: 1 });
  });

  it('without running tasks there is no summary line', () => {
    const t = createTask({ kind: 'x', title: 'd', now: start });
    const { container } = bar(finishTask([t], t.id, 'done'));
    expect(container.textContent).toContain('清理已结束');
    expect(container.textContent).not.toContain('个任务在跑');
  });

  it('the clock ticks every second while shown and stops with the strip', () => {
    const running = createTask({ kind: 'detail', title: 'ticking', now: start });
    const { container, unmount } = bar([running]);
    expect(container.textContent).toContain('刚开始');
    act(() => vi.advanceTimersByTime(1000));
    expect(container.textContent).toContain('已跑 1 秒');
    act(() => vi.advanceTimersByTime(60_000));
    expect(container.textContent).toContain('已跑 1 分 1 秒');
    unmount();
    expect(vi.getTimerCount()).toBe(0);
  });
});
