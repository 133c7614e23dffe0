// @vitest-environment jsdom
// The dialog over a task it is handed: sending, the keys of the sentence box,
// the progress box in each state and its elapsed time, the history.
import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { normalizeProductDetail, type DetailHistoryEntry } from '../publish/detail';
import { createTask, finishTask, type AiTask } from './aiTasks';
import { DetailDialog, failedHint, runningHint, type DetailDialogProps } from './DetailDialog';

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

function entry(n: number, at = Date.now() - n * 60_000): DetailHistoryEntry {
  return { id: `detail-${n}`, sentence: `第 ${n} 句`, detail: normalizeProductDetail({ title: `品 ${n}` }), at };
}

function show(props: Partial<DetailDialogProps> = {}) {
  const all: DetailDialogProps = {
    onClose: vi.fn(),
    task: null,
    onRun: vi.fn(async () => null),
    onCancel: vi.fn(),
    draft: '白瓷杯 59',
    onDraftChange: vi.fn(),
    onConfigureAi: vi.fn(),
    history: [],
    onUseHistory: vi.fn(),
    ...props,
  };
  const view = render(<DetailDialog {...all} />);
  return { ...view, props: all };
}

const box = () => screen.getByLabelText('一句话描述') as HTMLTextAreaElement;
const sendButton = () => screen.getByRole('button', { name: /生成并载入|生成中…/ }) as HTMLButtonElement;
const progress = () => document.querySelector('[data-detail-progress]') as HTMLElement | null;
const running = (fields: Partial<AiTask> = {}): AiTask => ({ ...createTask({ kind: 'detail', title: '一句话生成商品详情', stage: '正在解析…' }), ...fields });

describe('sending', () => {
  it('Ctrl+Enter and Meta+Enter send the trimmed sentence; Enter alone does not', async () => {
    const { props } = show({ draft: '  白瓷杯 59 \n' });
    expect(document.activeElement).toBe(box());
    expect(fireEvent.keyDown(box(), { key: 'Enter' })).toBe(true);
    expect(props.onRun).not.toHaveBeenCalled();
    await act(async () => void fireEvent.keyDown(box(), { key: 'Enter', ctrlKey: true }));
    await act(async () => void fireEvent.keyDown(box(), { key: 'Enter', metaKey: true }));
    expect(props.onRun).toHaveBeenNthCalledWith(1, '白瓷杯 59');
    expect(props.onRun).toHaveBeenCalledTimes(2);
  });

  it.each([
    ['a blank sentence', { draft: '  \n' }],
    ['a running generation', { task: running() }],
  ])('with %s the button is off and Ctrl+Enter does nothing', (_, props) => {
    const view = show(props);
    expect(sendButton().disabled).toBe(true);
    fireEvent.keyDown(box(), { key: 'Enter', ctrlKey: true });
    expect(view.props.onRun).not.toHaveBeenCalled();
  });

  it('an answered text shows in amber until the next send clears it', async () => {
    let answer: string | null = '还没填 AI 通道 Key。点下面的「去配置 AI」填一次，之后就能一直用。';
    show({ onRun: async () => answer });
    await act(async () => void fireEvent.click(sendButton()));
    expect(screen.getByTestId('detail-message').textContent).toBe(answer);
    answer = null;
    await act(async () => void fireEvent.click(sendButton()));
    expect(screen.queryByTestId('detail-message')).toBeNull();
  });

  it('edits go to onDraftChange; "去配置 AI" and "关闭" call theirs; the backdrop does nothing', () => {
    const { props } = show();
    fireEvent.change(box(), { target: { value: '新的一句' } });
    expect(props.onDraftChange).toHaveBeenCalledWith('新的一句');
    fireEvent.click(screen.getByTestId('detail-backdrop'));
    expect(props.onClose).not.toHaveBeenCalled();
    fireEvent.click(screen.getByText('去配置 AI'));
    fireEvent.click(screen.getByText('关闭'));
    expect([props.onConfigureAi, props.onClose].map((f) => (f as ReturnType<typeof vi.fn>).mock.calls.length)).toEqual([1, 1]);
  });
});

describe('the progress box', () => {
  it('while running: stage, seconds since the task began (also for a run it did not send), snippet, the hint, "取消"', () => {
    vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval', 'Date'] });
    vi.setSystemTime(100_000);
    const { props } = show({ task: running({ startedAt: 100_000 - 7_400, snippet: '"title":"白瓷' }) });
    expect(progress()?.dataset.detailProgressState).toBe('running');
    expect(progress()?.textContent).toContain('正在生成');
    expect(screen.getByTestId('detail-progress-line').textContent).toBe('正在解析…');
    expect(screen.getByTestId('detail-elapsed').textContent).toBe('7 秒');
    act(() => void vi.advanceTimersByTime(1_000));
    expect(screen.getByTestId('detail-elapsed').textContent).toBe('8 秒');
    expect(screen.getByTestId('detail-snippet').getAttribute('title')).toBe('"title":"白瓷');
    expect(progress()?.textContent).toContain(runningHint);
    expect(sendButton().textContent).toBe('生成中…');
    expect(box().disabled).toBe(true);
    fireEvent.click(screen.getByText('取消'));
    expect(props.onCancel).toHaveBeenCalledTimes(1);
  });

  it.each([
    ['done', '生成完成', '已完成'],
    ['failed', '生成失败', 'AI 没按格式回 JSON'],
    ['canceled', '已取消', '已取消'],
  ] as const)('%s: "%s" with "%s"; no seconds, no cancel', (state, head, line) => {
    const task = running();
    const ended = finishTask([task], task.id, state, state === 'failed' ? 'AI 没按格式回 JSON' : state === 'canceled' ? '已取消' : '已载入 5 个区块')[0];
    show({ task: ended });
    expect(progress()?.dataset.detailProgressState).toBe(state);
    expect(progress()?.textContent?.startsWith(head)).toBe(true);
    expect(screen.getByTestId('detail-progress-line').textContent).toBe(line);
    expect(screen.queryByTestId('detail-elapsed')).toBeNull();
    expect(screen.queryByText('取消')).toBeNull();
    expect(progress()?.textContent?.includes(failedHint)).toBe(state === 'failed');
  });

  it('no task, no box', () => {
    show();
    expect(progress()).toBeNull();
  });
});

describe('the history', () => {
  it('the newest five with their age; "再用" hands the entry over, and is off while running', () => {
    const entries = Array.from({ length: 8 }, (_, i) => entry(i + 1));
    const view = show({ history: entries });
    const rows = within(screen.getByTestId('detail-history')).getAllByText('再用');
    expect(rows).toHaveLength(5);
    expect(screen.getByText('第 1 句')).toBeTruthy();
    expect(screen.queryByText('第 6 句')).toBeNull();
    expect(screen.getByText('2 分钟前')).toBeTruthy();
    fireEvent.click(rows[1]);
    expect(view.props.onUseHistory).toHaveBeenCalledWith(entries[1]);
    view.rerender(<DetailDialog {...view.props} task={running()} />);
    expect(within(screen.getByTestId('detail-history')).getAllByText('再用').every((b) => (b as HTMLButtonElement).disabled)).toBe(true);
  });

  it('not shown without entries or without onUseHistory', () => {
    show({ history: [] });
    expect(screen.queryByTestId('detail-history')).toBeNull();
    cleanup();
    show({ history: [entry(1)], onUseHistory: undefined });
    expect(screen.queryByTestId('detail-history')).toBeNull();
  });
});

it('Escape closes it as the top layer', () => {
  const { props } = show();
  fireEvent.keyDown(window, { key: 'Escape' });
  expect(props.onClose).toHaveBeenCalledTimes(1);
});
