// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, renderHook, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  AlertBar,
  failureMessage,
  saveAsFailureAlertText,
  saveFailureAlertText,
  storageFailureAlertText,
  useAlertBar,
  useStatusLine,
  useStorageFailureAlert,
} from './status';
import { setStorageFailureListener, storageSet } from '../host/storage';

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.restoreAllMocks();
  setStorageFailureListener(null);
});

describe('status line timer', () => {
  beforeEach(() => vi.useFakeTimers());

  // Steps: [ms to wait before, text to set or undefined for no set]; then the
  // expected status after each step's wait and set.
  type Step = [wait: number, set: string | null | undefined, expected: string | null];
  it.each<[string, Step[]]>([
    ['a text clears after 2.6 s', [[0, 'saved', 'saved'], [2599, undefined, 'saved'], [1, undefined, null]]],
    [
      'the same text again does not restart the timer',
      [[0, 'saved', 'saved'], [1000, 'saved', 'saved'], [1600, undefined, null]],
    ],
    [
      'a different text after 2 s stays a full 2.6 s',
      [[0, 'one', 'one'], [2000, 'two', 'two'], [2599, undefined, 'two'], [1, undefined, null]],
    ],
    ['null clears at once and starts no timer', [[0, 'one', 'one'], [100, null, null], [5000, undefined, null]]],
    [
      'a text set again after it cleared gets a new timer',
      [[0, 'x', 'x'], [2600, undefined, null], [0, 'x', 'x'], [2599, undefined, 'x'], [1, undefined, null]],
    ],
  ])('%s', (_name, steps) => {
    const { result } = renderHook(() => useStatusLine());
    for (const [wait, set, expected] of steps) {
      act(() => vi.advanceTimersByTime(wait));
      if (set !== undefined) act(() => result.current.setStatus(set));
      expect(result.current.status).toBe(expected);
    }
    expect(vi.getTimerCount()).toBe(0);
  });
});

describe('alert texts', () => {
  it.each([
    [{ key: 'k', reason: 'unavailable' as const }, '自动保存没写进去：这个环境没有可用的本地存储。当前稿子只在内存里，请立刻用「另存为」存到磁盘。'],
    [
      { key: 'k', reason: 'write-failed' as const, detail: 'QuotaExceededError' },
      '自动保存没写进去：本地存储拒绝了写入（配额满或隐私模式）。当前稿子只在内存里，请立刻用「另存为」存到磁盘。（QuotaExceededError）',
    ],
    [{ key: 'k', reason: 'write-failed' as const, detail: '' }, '自动保存没写进去：本地存储拒绝了写入（配额满或隐私模式）。当前稿子只在内存里，请立刻用「另存为」存到磁盘。'],
    // What each refusal leaves where, never "only in memory" for a file just saved.
    [
      { key: 'markdown-versions-/d/a.md', reason: 'write-failed' as const },
      '本地版本没存下：本地存储拒绝了写入（配额满或隐私模式）。这次保存没留下可回滚的本地版本，稿子和草稿都不受影响。',
    ],
    [
      { key: 'velmora-draft-/d/a.md', reason: 'write-failed' as const },
      '自动保存没写进去：本地存储拒绝了写入（配额满或隐私模式）。最新的改动没有草稿，只在编辑区里；磁盘上的文件还是上次保存的样子：请按 Ctrl+S 保存。',
    ],
    [
      { key: 'velmora-draft-unsaved', reason: 'write-failed' as const },
      '自动保存没写进去：本地存储拒绝了写入（配额满或隐私模式）。这份文稿还没存到磁盘上，草稿也没写成，现在只在编辑区里：请立刻用「另存为」存到磁盘。',
    ],
  ])('storage failure %j', (failure, text) => {
    expect(storageFailureAlertText(failure)).toBe(text);
  });

  it('save failures name the message', () => {
    expect(saveFailureAlertText('磁盘已满')).toBe('保存失败：磁盘已满。稿子还在编辑区里没丢，处理完再按一次 Ctrl+S。');
    expect(saveAsFailureAlertText('没有权限')).toBe('另存为失败：没有权限。稿子还在编辑区里没丢，换个位置再试。');
    expect([failureMessage(new Error('e')), failureMessage('plain'), failureMessage(42)]).toEqual(['e', 'plain', '42']);
  });

  it.each([
    ['保存 /d/a.md 失败：Permission denied (os error 13)', '保存 /d/a.md 失败：没有权限（系统错误 13）'],
    ['写入临时文件失败：No space left on device (os error 28)', '写入临时文件失败：磁盘空间不够（系统错误 28）'],
    ['读取 /x 失败：Stale file handle (os error 116)', '读取 /x 失败：系统错误 116（Stale file handle）'],
    // A path that happens to hold the pattern's words is left as it is; only the host's tail is read.
    ['保存 /tmp/(os error 13)/a.md 失败：Read-only file system (os error 30)', '保存 /tmp/(os error 13)/a.md 失败：磁盘是只读的（系统错误 30）'],
    ['未配置更新地址', '未配置更新地址'],
  ])('system error texts read in Chinese: %s', (raw, shown) => {
    expect(failureMessage(new Error(raw))).toBe(shown);
    expect(failureMessage(raw)).toBe(shown);
  });
});

function Shell() {
  const { alertText, setAlert } = useAlertBar();
  useStorageFailureAlert(setAlert);
  return <AlertBar text={alertText} onClose={() => setAlert(null)} />;
}

describe('alert bar', () => {
  it('is raised by a refused storage write, stays until dismissed, and comes back on the next refusal', () => {
    vi.useFakeTimers();
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new Error('quota');
    });
    const { unmount } = render(<Shell />);
    expect(screen.queryByRole('alert')).toBeNull();

    act(() => void storageSet('velmora-draft-unsaved', 'x'));
    const bar = screen.getByRole('alert');
    expect(bar.textContent).toContain('（quota）');
    act(() => vi.advanceTimersByTime(60_000));
    fireEvent.keyDown(window, { key: 'Escape' });
    fireEvent.mouseDown(document.body);
    expect(screen.getByRole('alert')).toBe(bar);

    fireEvent.click(screen.getByText('知道了'));
    expect(screen.queryByRole('alert')).toBeNull();
    act(() => void storageSet('velmora-draft-unsaved', 'x'));
    expect(screen.getByRole('alert')).toBeTruthy();

    unmount();
  });

  it('stops raising once the caller unmounts', () => {
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new Error('quota');
    });
    const setAlert = vi.fn();
    const { unmount } = renderHook(() => useStorageFailureAlert(setAlert));
    storageSet('k', 'v');
    unmount();
    storageSet('k', 'v');
    expect(setAlert).toHaveBeenCalledTimes(1);
  });
});
