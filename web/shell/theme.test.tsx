// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, renderHook, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { highlightThemes } from '../convert/highlightThemes';
import { setStorageFailureListener, storageKeys, type StorageFailure } from '../host/storage';
import {
  DisplaySettings,
  displayFontChoices,
  nextThemeMode,
  paletteThemeToggle,
  parseThemeMode,
  resolveTheme,
  useAppTheme,
  type DisplayPrefs,
  type ThemeMode,
} from './theme';
import { welcomeShortcutHint } from './shortcuts';
import { WelcomeDialog } from './WelcomeDialog';
import { welcomeDocument } from './welcome';

// A controllable "(prefers-color-scheme: dark)" that counts its listeners.
function fakeDarkScheme(initial: boolean) {
  const listeners = new Set<(e: MediaQueryListEvent) => void>();
  const media = {
    matches: initial,
    media: '(prefers-color-scheme: dark)',
    addEventListener: (_: string, l: (e: MediaQueryListEvent) => void) => listeners.add(l),
    removeEventListener: (_: string, l: (e: MediaQueryListEvent) => void) => listeners.delete(l),
  };
  Object.defineProperty(window, 'matchMedia', { configurable: true, writable: true, value: vi.fn(() => media) });
  return {
    listeners,
    set(dark: boolean) {
      media.matches = dark;
      act(() => listeners.forEach((l) => l({ matches: dark } as MediaQueryListEvent)));
    },
  };
}

const root = () => document.documentElement;

beforeEach(() => {
  localStorage.clear();
  root().className = '';
  delete root().dataset.theme;
});

afterEach(() => {
  cleanup();
  setStorageFailureListener(null);
  vi.restoreAllMocks();
  // jsdom has no matchMedia of its own.
  delete (window as { matchMedia?: unknown }).matchMedia;
});

describe('theme mode', () => {
  it.each<[unknown, ThemeMode]>([
    ['light', 'light'],
    ['dark', 'dark'],
    ['system', 'system'],
    ['Dark', 'light'],
    ['SYSTEM', 'light'],
    [' dark', 'light'],
    ['', 'light'],
    ['sepia', 'light'],
    [null, 'light'],
  ])('stored %j reads as %s', (stored, mode) => {
    expect(parseThemeMode(stored)).toBe(mode);
  });

  it('resolves system through the media query, and to light where there is none', () => {
    expect(resolveTheme('system')).toBe('light');
    fakeDarkScheme(true);
    expect(resolveTheme('system')).toBe('dark');
    expect(resolveTheme('light')).toBe('light');
  });

  it('the toolbar steps light, dark, system, light; the palette toggles against what is shown', () => {
    expect(['light', 'dark', 'system'].map((m) => nextThemeMode(m as ThemeMode))).toEqual(['dark', 'system', 'light']);
    expect(paletteThemeToggle('dark')).toEqual({ title: '切到浅色主题', mode: 'light' });
    expect(paletteThemeToggle('light')).toEqual({ title: '切到深色主题', mode: 'dark' });
  });
});

describe('useAppTheme', () => {
  it('starts from the stored mode and puts the resolved theme on the document element', () => {
    localStorage.setItem(storageKeys.velmoraTheme, 'dark');
    const { result } = renderHook(() => useAppTheme());
    expect(result.current).toMatchObject({ mode: 'dark', resolved: 'dark' });
    expect(root().dataset.theme).toBe('dark');
    expect(root().classList.contains('dark')).toBe(true);
  });

  it('a foreign stored value reads as light', () => {
    localStorage.setItem(storageKeys.velmoraTheme, 'Dark');
    const { result } = renderHook(() => useAppTheme());
    expect(result.current.mode).toBe('light');
    expect(root().classList.contains('dark')).toBe(false);
    expect(root().dataset.theme).toBe('light');
  });

  it('follows the system only while in system mode', () => {
    const scheme = fakeDarkScheme(false);
    localStorage.setItem(storageKeys.velmoraTheme, 'system');
    const { result } = renderHook(() => useAppTheme());
    expect(result.current.resolved).toBe('light');
    expect(scheme.listeners.size).toBe(1);

    scheme.set(true);
    expect(result.current.resolved).toBe('dark');
    expect(root().classList.contains('dark')).toBe(true);

    act(() => result.current.setTheme('light'));
    expect(scheme.listeners.size).toBe(0);
    expect(root().classList.contains('dark')).toBe(false);
    scheme.set(false);
    scheme.set(true);
    expect(result.current.resolved).toBe('light');
    expect(root().classList.contains('dark')).toBe(false);
    expect(localStorage.getItem(storageKeys.velmoraTheme)).toBe('light');
  });

  it('setTheme keeps its identity; a refused write keeps the mode and is reported', () => {
    const failures: StorageFailure[] = [];
    setStorageFailureListener((f) => failures.push(f));
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new Error('quota');
    });
    const { result } = renderHook(() => useAppTheme());
    const first = result.current.setTheme;
    act(() => result.current.setTheme('dark'));
    expect(result.current.setTheme).toBe(first);
    expect(result.current.mode).toBe('dark');
    expect(root().classList.contains('dark')).toBe(true);
    expect(failures).toEqual([{ key: 'velmora-theme', reason: 'write-failed', detail: 'quota' }]);
  });
});

describe('DisplaySettings', () => {
  function setup(prefs: Partial<DisplayPrefs> = {}) {
    const calls = { update: [] as Array<[string, unknown]>, close: 0, toggle: 0, picked: [] as string[] };
    const props = {
      prefs: { fontFamily: displayFontChoices[0]!.id, fontSize: 15, maxWidth: 0, ...prefs },
      update: (key: string, value: unknown) => calls.update.push([key, value]),
      highlightThemeId: highlightThemes[2]!.id,
      onPickHighlight: (id: string) => calls.picked.push(id),
      open: true,
      onToggle: () => calls.toggle++,
      onClose: () => calls.close++,
    };
    render(<DisplaySettings {...props} />);
    return calls;
  }

  it('the Aa button keeps the editor focus and toggles', () => {
    const calls = setup();
    const button = screen.getByRole('button', { name: '字号与字体' });
    // Open: no tooltip that would cover its own popover.
    expect(button.getAttribute('title')).toBeNull();
    expect(fireEvent.mouseDown(button)).toBe(false); // default prevented
    fireEvent.click(button);
    expect(calls.toggle).toBe(1);
  });

  it('a size keeps the popover open; a font closes it', () => {
    const calls = setup();
    fireEvent.click(screen.getByRole('button', { name: '18' }));
    expect(calls).toMatchObject({ update: [['fontSize', 18]], close: 0 });
    fireEvent.click(screen.getByRole('button', { name: '衬线' }));
    expect(calls.update[1]).toEqual(['fontFamily', "Georgia, 'Times New Roman', serif"]);
    expect(calls.close).toBe(1);
  });

  it.each([
    [600, '取消行宽限制', 0],
    [0, '限制行宽（阅读感更好）', 760],
  ])('width %i offers "%s" and sets %i, then closes', (maxWidth, label, next) => {
    const calls = setup({ maxWidth });
    fireEvent.click(screen.getByRole('button', { name: label }));
    expect(calls.update).toEqual([['maxWidth', next]]);
    expect(calls.close).toBe(1);
  });

  it('marks the current choices; a font that is no choice marks none; a theme pick stays open', () => {
    const calls = setup({ fontFamily: 'Comic Sans', fontSize: 16 });
    const pressed = screen.getAllByRole('button', { pressed: true }).map((b) => b.textContent);
    expect(pressed).toEqual(['16', 'code' + highlightThemes[2]!.name]);
    expect(screen.getAllByRole('button').filter((b) => b.textContent?.startsWith('code')).map((b) => b.textContent)).toEqual(
      highlightThemes.map((t) => 'code' + t.name),
    );
    fireEvent.click(screen.getByRole('button', { name: highlightThemes[1]!.name }));
    expect(calls.picked).toEqual([highlightThemes[1]!.id]);
    expect(calls.close).toBe(0);
  });

  it('closed, it shows only the button', () => {
    render(
      <DisplaySettings
        prefs={{ fontFamily: '', fontSize: 15, maxWidth: 0 }}
        update={() => {}}
        highlightThemeId=""
        onPickHighlight={() => {}}
        open={false}
        onToggle={() => {}}
        onClose={() => {}}
      />,
    );
    expect(screen.getAllByRole('button')).toHaveLength(1);
  });
});

describe('WelcomeDialog', () => {
  it.each([
    ['新建空白文稿', ['close', 'new']],
    ['载入示例文稿', ['load', 'close']],
    ['打开本地 .md', ['close', 'open']],
    ['关闭', ['close']],
  ])('"%s" runs %j in that order', (label, expected) => {
    const order: string[] = [];
    const loads: Array<[string, string]> = [];
    render(
      <WelcomeDialog
        onClose={() => order.push('close')}
        onNew={() => order.push('new')}
        onOpen={() => order.push('open')}
        shortcutHint=""
        onLoadDocument={(path, text) => {
          order.push('load');
          loads.push([path, text]);
        }}
      />,
    );
    fireEvent.click(screen.getByRole('button', { name: label }));
    expect(order).toEqual(expected);
    if (label === '载入示例文稿') expect(loads).toEqual([['示例.md', welcomeDocument]]);
  });

  it('neither Escape nor a press on the backdrop closes it; the heading names the running version', () => {
    const onClose = vi.fn();
    render(<WelcomeDialog onClose={onClose} onNew={() => {}} onOpen={() => {}} onLoadDocument={() => {}} shortcutHint="快捷键：Ctrl+S 保存" />);
    fireEvent.keyDown(window, { key: 'Escape' });
    fireEvent.mouseDown(screen.getByTestId('welcome-dialog'));
    expect(onClose).not.toHaveBeenCalled();
    expect(screen.getByRole('heading').textContent).toBe('Vel Velmora v2.1.1');
    expect(screen.getByText('快捷键：Ctrl+S 保存')).toBeTruthy();
  });

  it.each([
    [{ find: false }, '快捷键：Ctrl+S 保存 · Ctrl+O 打开 · Ctrl+N 新建 · Ctrl+Z 撤销'],
    [
      { bold: () => {}, italic: () => {}, link: () => {}, find: true },
      '快捷键：Ctrl+S 保存 · Ctrl+O 打开 · Ctrl+N 新建 · Ctrl+B/I 加粗斜体 · Ctrl+K 链接 · Ctrl+F 查找 · Ctrl+Z 撤销',
    ],
    [{ bold: () => {}, find: false }, '快捷键：Ctrl+S 保存 · Ctrl+O 打开 · Ctrl+N 新建 · Ctrl+Z 撤销'],
  ])('the hint names only the keys that work: %j', (keys, hint) => {
    expect(welcomeShortcutHint(keys)).toBe(hint);
  });
});
