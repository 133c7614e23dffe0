// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, renderHook, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { DownloadEvent } from '../../../framework/js/updater';
import { storageKeys } from '../../host/storage';
import { useUpdater, type UpdateHandle } from './update';
import { UpdateBanner } from './updateBanner';

const host = vi.hoisted(() => ({ check: vi.fn(), relaunch: vi.fn(), desktop: true }));
vi.mock('../../../framework/js/updater', () => ({ check: host.check }));
vi.mock('../../../framework/js/process', () => ({ relaunch: host.relaunch }));
vi.mock('../../host/hostAdapter', () => ({
  get isDesktopShell() {
    return host.desktop;
  },
}));

const key = storageKeys.velmoraUpdateCheck;

function offer(version: string, run: (emit: (e: DownloadEvent) => void) => Promise<void> = async () => {}): UpdateHandle {
  return { version, downloadAndInstall: vi.fn((onEvent?: (e: DownloadEvent) => void) => run((e) => onEvent?.(e))) };
}

function mount() {
  const statuses: string[] = [];
  const setStatus = vi.fn((text: string) => void statuses.push(text));
  const hook = renderHook(() => useUpdater({ setStatus }));
  return { ...hook, statuses };
}

beforeEach(() => {
  host.desktop = true;
  host.check.mockReset();
  host.relaunch.mockReset().mockResolvedValue(undefined);
  localStorage.clear();
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe('automatic check', () => {
  beforeEach(() => vi.useFakeTimers({ now: Date.parse('2025-03-01T12:00:00.000Z') }));

  it('runs silently four seconds after mount and records the check', async () => {
    host.check.mockResolvedValue(null);
    const { statuses } = mount();
    await act(() => vi.advanceTimersByTimeAsync(3999));
    expect(host.check).not.toHaveBeenCalled();
    await act(() => vi.advanceTimersByTimeAsync(1));
    expect(host.check).toHaveBeenCalledTimes(1);
    expect(statuses).toEqual([]);
    expect(JSON.parse(localStorage.getItem(key)!)).toEqual({ at: '2025-03-01T12:00:04.000Z', version: '2.1.1' });
  });

  it.each<[string, () => void]>([
    ['a recent record', () => localStorage.setItem(key, JSON.stringify({ at: '2025-03-01T11:00:00.000Z' }))],
    ['the plain browser', () => (host.desktop = false)],
  ])('does not run with %s', async (_name, arrange) => {
    arrange();
    mount();
    await act(() => vi.advanceTimersByTimeAsync(60_000));
    expect(host.check).not.toHaveBeenCalled();
  });

  it('runs with a record from the future, and not after unmounting', async () => {
    localStorage.setItem(key, JSON.stringify({ at: '2030-01-01T00:00:00.000Z' }));
    host.check.mockResolvedValue(null);
    mount();
    await act(() => vi.advanceTimersByTimeAsync(4000));
    expect(host.check).toHaveBeenCalledTimes(1);

    localStorage.clear();
    const second = mount();
    second.unmount();
    await act(() => vi.advanceTimersByTimeAsync(60_000));
    expect(host.check).toHaveBeenCalledTimes(1);
  });

  it('announces a found update even though silent', async () => {
    host.check.mockResolvedValue(offer('2.2.0'));
    const { result, statuses } = mount();
    await act(() => vi.advanceTimersByTimeAsync(4000));
    expect(statuses).toEqual(['发现新版本 v2.2.0']);
    expect(result.current.pendingUpdate).toBe('2.2.0');
    expect(result.current.pendingUpdateRef.current?.version).toBe('2.2.0');
  });

  it('leaves no trace when it fails', async () => {
    host.check.mockRejectedValue('网络请求失败：timeout');
    const { result, statuses } = mount();
    await act(() => vi.advanceTimersByTimeAsync(4000));
    expect(statuses).toEqual([]);
    expect(localStorage.getItem(key)).toBeNull();
    expect(result.current.pendingUpdate).toBeNull();
    expect(result.current.updating).toBe(false);
  });
});

describe('manual check', () => {
  beforeEach(() => localStorage.setItem(key, JSON.stringify({ at: new Date().toISOString() })));

  it.each<[string, () => void, string[], string | null]>([
    ['nothing newer', () => host.check.mockResolvedValue(null), ['已经是最新版本'], null],
    ['an update', () => host.check.mockResolvedValue(offer('2.2.0')), ['发现新版本 v2.2.0'], '2.2.0'],
    ['a host error text', () => host.check.mockRejectedValue('更新服务返回 HTTP 500'), ['检查更新失败：更新服务返回 HTTP 500'], null],
    ['a thrown error', () => host.check.mockRejectedValue(new Error('desktop host is not available')), ['检查更新失败：desktop host is not available'], null],
  ])('%s', async (_name, arrange, expectedStatuses, expectedPending) => {
    arrange();
    const { result, statuses } = mount();
    await act(() => result.current.handleCheckUpdate());
    expect(statuses).toEqual(expectedStatuses);
    expect(result.current.pendingUpdate).toBe(expectedPending);
    expect(result.current.updating).toBe(false);
  });

  it('keeps the busy flag while the call runs', async () => {
    let answer: (v: null) => void = () => {};
    host.check.mockReturnValue(new Promise((resolve) => (answer = resolve)));
    const { result } = mount();
    let running: Promise<void> = Promise.resolve();
    act(() => void (running = result.current.handleCheckUpdate()));
    expect(result.current.updating).toBe(true);
    await act(async () => {
      answer(null);
      await running;
    });
    expect(result.current.updating).toBe(false);
  });
});

describe('install', () => {
  beforeEach(() => localStorage.setItem(key, JSON.stringify({ at: new Date().toISOString() })));

  async function offered(handle: UpdateHandle) {
    host.check.mockResolvedValue(handle);
    const m = mount();
    await act(() => m.result.current.handleCheckUpdate());
    m.statuses.length = 0;
    return m;
  }

  it.each<[string, DownloadEvent[], string[]]>([
    [
      'with a length: percent per piece, clamped at 100',
      [
        { event: 'Started', data: { contentLength: 1000 } },
        { event: 'Progress', data: { chunkLength: 250 } },
        { event: 'Progress', data: { chunkLength: 250 } },
        { event: 'Progress', data: { chunkLength: 600 } },
        { event: 'Finished' },
      ],
      ['正在下载 v2.2.0…', '正在下载 v2.2.0… 0%', '正在下载 v2.2.0… 25%', '正在下载 v2.2.0… 50%', '正在下载 v2.2.0… 100%'],
    ],
    [
      'without a length: no percent',
      [
        { event: 'Started', data: {} },
        { event: 'Progress', data: { chunkLength: 4096 } },
        { event: 'Finished' },
      ],
      ['正在下载 v2.2.0…', '正在下载 v2.2.0…', '正在下载 v2.2.0…'],
    ],
  ])('%s', async (_name, events, progress) => {
    const { result, statuses } = await offered(
      offer('2.2.0', async (emit) => {
        for (const e of events) emit(e);
      }),
    );
    await act(() => result.current.handleInstallUpdate());
    expect(statuses).toEqual([...progress, '更新装好了，重启中…']);
    expect(host.relaunch).toHaveBeenCalledTimes(1);
    expect(result.current.pendingUpdate).toBeNull();
    expect(result.current.pendingUpdateRef.current).toBeNull();
  });

  it('a failed install keeps the banner and the handle for another try', async () => {
    const handle = offer('2.2.0', async (emit) => {
      emit({ event: 'Started', data: { contentLength: 10 } });
      throw '更新文件的签名校验失败';
    });
    const { result, statuses } = await offered(handle);
    await act(() => result.current.handleInstallUpdate());
    expect(statuses).toEqual(['正在下载 v2.2.0…', '正在下载 v2.2.0… 0%', '更新失败：更新文件的签名校验失败']);
    expect(host.relaunch).not.toHaveBeenCalled();
    expect(result.current.pendingUpdate).toBe('2.2.0');
    expect(result.current.pendingUpdateRef.current).toBe(handle);
    expect(result.current.updating).toBe(false);
  });

  it('a failed relaunch is reported', async () => {
    host.relaunch.mockRejectedValue(new Error('restart refused'));
    const { result, statuses } = await offered(offer('2.2.0'));
    await act(() => result.current.handleInstallUpdate());
    expect(statuses.at(-1)).toBe('更新失败：restart refused');
  });

  it('progress that arrives after the call settled changes nothing', async () => {
    let late: (e: DownloadEvent) => void = () => {};
    const { result, statuses } = await offered(
      offer('2.2.0', async (emit) => {
        late = emit;
      }),
    );
    await act(() => result.current.handleInstallUpdate());
    act(() => late({ event: 'Progress', data: { chunkLength: 5 } }));
    expect(statuses.at(-1)).toBe('更新装好了，重启中…');
  });

  it('without a handle it checks like the manual check', async () => {
    host.check.mockResolvedValue(null);
    const { result, statuses } = mount();
    await act(() => result.current.handleInstallUpdate());
    expect(host.check).toHaveBeenCalledTimes(1);
    expect(statuses).toEqual(['已经是最新版本']);
  });

  it('"later" hides the banner until a check offers the update again', async () => {
    const { result } = await offered(offer('2.2.0'));
    act(() => result.current.setPendingUpdate(null));
    expect(result.current.pendingUpdate).toBeNull();
    expect(result.current.pendingUpdateRef.current?.version).toBe('2.2.0');
    host.check.mockResolvedValue(offer('2.2.1'));
    await act(() => result.current.handleCheckUpdate());
    expect(result.current.pendingUpdate).toBe('2.2.1');
  });
});

describe('UpdateBanner', () => {
  it('offers the version and its two buttons', () => {
    const onInstall = vi.fn();
    const onDismiss = vi.fn();
    const { rerender } = render(<UpdateBanner version="2.2.0" updating={false} onInstall={onInstall} onDismiss={onDismiss} />);
    const banner = screen.getByRole('status');
    expect(banner.getAttribute('data-update-banner')).toBe('2.2.0');
    expect(banner.textContent).toContain('发现新版本 v2.2.0，装完自动重启。');
    fireEvent.click(screen.getByRole('button', { name: '立即更新' }));
    fireEvent.click(screen.getByRole('button', { name: '稍后' }));
    expect(onInstall).toHaveBeenCalledTimes(1);
    expect(onDismiss).toHaveBeenCalledTimes(1);

    rerender(<UpdateBanner version="2.2.0" updating onInstall={onInstall} onDismiss={onDismiss} />);
    const busy = screen.getByRole('button', { name: '正在更新…' }) as HTMLButtonElement;
    expect(busy.disabled).toBe(true);
    fireEvent.click(busy);
    expect(onInstall).toHaveBeenCalledTimes(1);
    expect((screen.getByRole('button', { name: '稍后' }) as HTMLButtonElement).disabled).toBe(false);
  });
});
