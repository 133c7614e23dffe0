// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, renderHook, screen } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  loadModeLayout,
  ModeSwitcher,
  normalizeShellMode,
  saveModeLayout,
  shellModeForDigit,
  shellModes,
  usePlatformTarget,
  useStoredShellMode,
} from './shellMode';
import { setStorageFailureListener, storageKeys } from '../host/storage';

const modeKey = storageKeys.velmoraAppMode;
const layoutKey = storageKeys.velmoraModeLayout;

beforeEach(() => localStorage.clear());
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  setStorageFailureListener(null);
});

describe('mode vocabulary', () => {
  it.each([
    ['assistant', 'assistant'],
    ['writing', 'writing'],
    ['publish', 'publish'],
    ['Writing', 'assistant'],
    [' writing', 'assistant'],
    ['', 'assistant'],
    [null, 'assistant'],
  ])('normalizeShellMode(%j) = %j', (value, mode) => {
    expect(normalizeShellMode(value)).toBe(mode);
  });

  it.each([
    [1, 'assistant'],
    [2, 'writing'],
    [3, 'publish'],
    [0, 'assistant'],
    [4, 'assistant'],
  ])('digit %d gives %s', (n, mode) => {
    expect(shellModeForDigit(n)).toBe(mode);
  });
});

describe('mode layout', () => {
  it.each([
    ['nothing stored', null, { tri: 'split', sidebar: true }],
    ['preview only', '{"tri":"preview"}', { tri: 'preview', sidebar: true }],
    ['split without sidebar', '{"tri":"split","sidebar":false}', { tri: 'split', sidebar: false }],
    ['write', '{"tri":"write","sidebar":true}', { tri: 'write', sidebar: true }],
    ['the text null', 'null', { tri: 'split', sidebar: true }],
    ['not JSON', '{tri', { tri: 'split', sidebar: true }],
    ['an array', '["write"]', { tri: 'split', sidebar: true }],
    ['odd fields', '{"tri":"WRITE","sidebar":"false"}', { tri: 'split', sidebar: true }],
    ['sidebar 0', '{"tri":"write","sidebar":0}', { tri: 'write', sidebar: true }],
  ])('%s', (_label, stored, layout) => {
    const failures = vi.fn();
    setStorageFailureListener(failures);
    if (stored !== null) localStorage.setItem(layoutKey, stored);
    expect(loadModeLayout()).toEqual(layout);
    expect(failures).not.toHaveBeenCalled();
  });

  it('writes a normalised record back', () => {
    saveModeLayout({ tri: 'preview', sidebar: false });
    expect(JSON.parse(localStorage.getItem(layoutKey)!)).toEqual({ tri: 'preview', sidebar: false });
  });
});

function Shell() {
  const { shellMode, setShellMode } = useStoredShellMode();
  const [detailOpen, setDetailOpen] = useState(false);
  return (
    <>
      <ModeSwitcher
        shellMode={shellMode}
        onSelect={setShellMode}
        detailOpen={detailOpen}
        onOpenDetail={() => setDetailOpen(true)}
        llmPanelOpen={false}
        onOpenLlm={() => {}}
      />
      <main data-testid="main">{shellMode}</main>
    </>
  );
}

const selectedTab = () => screen.getAllByRole('tab').filter((t) => t.getAttribute('aria-selected') === 'true').map((t) => t.textContent);

describe('ModeSwitcher', () => {
  it('restores the stored mode after a remount', () => {
    const first = render(<Shell />);
    expect(selectedTab()).toEqual(['工作台']);
    expect(screen.getByText('AI 工作台：从想法到成稿')).toBeTruthy();

    fireEvent.click(screen.getByText('文档'));
    expect(selectedTab()).toEqual(['文档']);
    expect(localStorage.getItem(modeKey)).toBe('writing');
    first.unmount();

    render(<Shell />);
    expect(selectedTab()).toEqual(['文档']);
    expect(screen.getByTestId('main').textContent).toBe('writing');
    expect(screen.getByText('写稿：Markdown + 预览')).toBeTruthy();
  });

  it('shows the tabs in order with their hints, and the two buttons at the end', () => {
    const onOpenLlm = vi.fn();
    render(<ModeSwitcher shellMode="publish" onSelect={() => {}} detailOpen={false} onOpenDetail={() => {}} llmPanelOpen onOpenLlm={onOpenLlm} />);
    const tabs = screen.getAllByRole('tab');
    expect(tabs.map((t) => [t.textContent, t.getAttribute('title')])).toEqual(shellModes.map((m) => [m.label, m.hint]));
    expect(selectedTab()).toEqual(['推文']);
    const ai = screen.getByText('AI');
    expect(ai.getAttribute('aria-pressed')).toBe('true');
    expect(screen.getByText('一句话生成').getAttribute('aria-pressed')).toBe('false');
    fireEvent.click(ai);
    expect(onOpenLlm).toHaveBeenCalledWith();
  });

  it('starts in the assistant view for a stored text that names no mode, and leaves the text stored', () => {
    localStorage.setItem(modeKey, 'Publish');
    render(<Shell />);
    expect(selectedTab()).toEqual(['工作台']);
    expect(localStorage.getItem(modeKey)).toBe('Publish');
  });

  it('follows a mode change made in another window; a removal there changes nothing', () => {
    render(<Shell />);
    const fromOtherWindow = (newValue: string | null) =>
      act(() => {
        window.dispatchEvent(new StorageEvent('storage', { key: modeKey, newValue }));
      });
    fromOtherWindow('publish');
    expect(screen.getByTestId('main').textContent).toBe('publish');
    fromOtherWindow(null);
    expect(screen.getByTestId('main').textContent).toBe('publish');
    expect(localStorage.getItem(modeKey)).toBeNull();
  });
});

describe('stored mode and platform target', () => {
  it('defaults to weixin', () => {
    const { result } = renderHook(() => usePlatformTarget());
    expect(result.current.platformId).toBe('weixin');
    expect(result.current.adapter.def.id).toBe('weixin');
  });

  it('keeps an unknown stored id while converting as weixin, until a platform is picked', () => {
    localStorage.setItem(storageKeys.velmoraPlatformTarget, 'gone-platform');
    const { result } = renderHook(() => usePlatformTarget());
    expect(result.current.platformId).toBe('gone-platform');
    expect(result.current.adapter.def.id).toBe('weixin');
    act(() => result.current.setPlatformId('zhihu'));
    expect(result.current.adapter.def.id).toBe('zhihu');
    expect(localStorage.getItem(storageKeys.velmoraPlatformTarget)).toBe('zhihu');
  });

  it('the mode still switches when storage refuses the write', () => {
    const failures = vi.fn();
    setStorageFailureListener(failures);
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new Error('denied');
    });
    const { result } = renderHook(() => useStoredShellMode());
    act(() => result.current.setShellMode('publish'));
    expect(result.current.shellMode).toBe('publish');
    expect(failures).toHaveBeenCalledWith({ key: modeKey, reason: 'write-failed', detail: 'denied' });
  });
});
