// The application theme (light, dark, or following the system) and the "Aa"
// display popover of the writing toolbar.
import { useCallback, useEffect, useRef, useState } from 'react';
import { highlightThemes } from '../convert/highlightThemes';
import { editorFonts, editorFontSizes } from '../writing/editorPrefs';
import { storageGetString, storageKeys, storageSetString } from '../host/storage';
import { usePopoverBehaviour } from './popover';

export type ThemeMode = 'light' | 'dark' | 'system';
export type ResolvedTheme = 'light' | 'dark';

const darkSchemeQuery = '(prefers-color-scheme: dark)';

/** Only the three exact words are modes; anything else (also "Dark") reads as light. */
export function parseThemeMode(value: unknown): ThemeMode {
  return value === 'light' || value === 'dark' || value === 'system' ? value : 'light';
}

function darkSchemeMedia(): MediaQueryList | null {
  try {
    if (typeof window === 'undefined' || typeof window.matchMedia !== 'function') return null;
    return window.matchMedia(darkSchemeQuery) ?? null;
  } catch {
    return null;
  }
}

export function prefersDarkScheme(): boolean {
  return darkSchemeMedia()?.matches === true;
}

export function resolveTheme(mode: ThemeMode): ResolvedTheme {
  if (mode === 'system') return prefersDarkScheme() ? 'dark' : 'light';
  return mode;
}

/** The document element carries the resolved theme; the colour tokens switch on the "dark" class. */
export function applyThemeToDocument(resolved: ResolvedTheme, doc: Document | undefined = globalThis.document): void {
  const root = doc?.documentElement;
  if (!root) return;
  root.dataset.theme = resolved;
  root.classList.toggle('dark', resolved === 'dark');
}

/** The toolbar's theme button: light -> dark -> system -> light. */
export function nextThemeMode(mode: ThemeMode): ThemeMode {
  if (mode === 'light') return 'dark';
  if (mode === 'dark') return 'system';
  return 'light';
}

/** The palette's toggle never chooses "system": it goes to the opposite of what is shown. */
export function paletteThemeToggle(resolved: ResolvedTheme): { title: string; mode: ThemeMode } {
  return resolved === 'dark' ? { title: '切到浅色主题', mode: 'light' } : { title: '切到深色主题', mode: 'dark' };
}

export interface AppTheme {
  mode: ThemeMode;
  resolved: ResolvedTheme;
  setTheme: (mode: ThemeMode) => void;
}

export function loadThemeMode(): ThemeMode {
  return parseThemeMode(storageGetString(storageKeys.velmoraTheme, 'light'));
}

export function useAppTheme(): AppTheme {
  const [mode, setMode] = useState<ThemeMode>(loadThemeMode);
  const [resolved, setResolved] = useState<ResolvedTheme>(() => resolveTheme(mode));

  useEffect(() => {
    const apply = () => {
      const next = resolveTheme(mode);
      setResolved(next);
      applyThemeToDocument(next);
    };
    apply();
    if (mode !== 'system') return;
    const media = darkSchemeMedia();
    if (!media) return;
    // Older engines only know addListener; both deliver the same change.
    if (typeof media.addEventListener === 'function') {
      media.addEventListener('change', apply);
      return () => media.removeEventListener('change', apply);
    }
    if (typeof media.addListener === 'function') {
      media.addListener(apply);
      return () => media.removeListener(apply);
    }
    return;
  }, [mode]);

  // A refused write keeps the chosen mode for this run; the storage layer
  // reports it to the alert bar.
  const setTheme = useCallback((next: ThemeMode) => {
    setMode(next);
    storageSetString(storageKeys.velmoraTheme, next);
  }, []);

  return { mode, resolved, setTheme };
}

// --- display settings ("Aa") ---------------------------------------------------

/** The editor preferences the popover reads; the writing mode's holder owns them. */
export interface DisplayPrefs {
  fontFamily: string;
  fontSize: number;
  maxWidth: number;
}

export type DisplayPrefKey = 'fontFamily' | 'fontSize' | 'maxWidth';

export interface EditorFontChoice {
  id: string;
  label: string;
}

// The writing mode's offer of editor fonts and sizes.
export const displayFontChoices: readonly EditorFontChoice[] = editorFonts;
export const displayFontSizes: readonly number[] = editorFontSizes;

/** The width the toggle sets when it turns the limit on, whatever limit was there before. */
export const limitedLineWidth = 760;

export interface DisplaySettingsProps {
  prefs: DisplayPrefs;
  update: (key: DisplayPrefKey, value: string | number) => void;
  highlightThemeId: string;
  onPickHighlight: (id: string) => void;
  open: boolean;
  onToggle: () => void;
  onClose: () => void;
  fonts?: readonly EditorFontChoice[];
  fontSizes?: readonly number[];
}

const itemClass = 'block w-full rounded px-2 py-1 text-left text-xs hover:bg-surface-muted';

// A popover like the others: its button, Escape, a press outside it, a font
// choice or the width toggle close it.
export function DisplaySettings({
  prefs,
  update,
  highlightThemeId,
  onPickHighlight,
  open,
  onToggle,
  onClose,
  fonts = displayFontChoices,
  fontSizes = displayFontSizes,
}: DisplaySettingsProps) {
  const limited = prefs.maxWidth > 0;
  const box = useRef<HTMLDivElement>(null);
  usePopoverBehaviour(open, onClose, box);
  return (
    <div ref={box} className="relative" data-testid="display-settings">
      <button
        type="button"
        title={open ? undefined : '字号与字体'}
        aria-label="字号与字体"
        aria-expanded={open}
        className={`h-8 rounded px-2 text-sm hover:bg-surface-muted ${open ? 'bg-surface-muted' : ''}`}
        // The editor keeps its focus and selection while the popover is used.
        onMouseDown={(e) => e.preventDefault()}
        onClick={onToggle}
      >
        Aa
      </button>
      {open && (
        <div
          className="absolute left-0 top-full z-40 mt-1 w-56 rounded-lg border border-border bg-surface p-2 text-ink shadow-lg"
          data-testid="display-popover"
        >
          <div>
            {fonts.map((font) => {
              const current = font.id === prefs.fontFamily;
              return (
                <button
                  key={font.id}
                  type="button"
                  className={`${itemClass} ${current ? 'font-semibold text-accent' : ''}`}
                  style={{ fontFamily: font.id }}
                  aria-pressed={current}
                  onMouseDown={(e) => e.preventDefault()}
                  onClick={() => {
                    update('fontFamily', font.id);
                    onClose();
                  }}
                >
                  {font.label}
                </button>
              );
            })}
          </div>
          <div className="my-2 border-t border-border" />
          <div className="flex flex-wrap gap-1">
            {fontSizes.map((size) => {
              const current = size === prefs.fontSize;
              return (
                <button
                  key={size}
                  type="button"
                  className={`min-w-[2rem] rounded border border-border px-1.5 py-0.5 text-xs tabular-nums ${current ? 'bg-accent/15 text-accent' : 'hover:bg-surface-muted'}`}
                  aria-pressed={current}
                  onMouseDown={(e) => e.preventDefault()}
                  onClick={() => update('fontSize', size)}
                >
                  {size}
                </button>
              );
            })}
          </div>
          <button
            type="button"
            className={`${itemClass} mt-2`}
            onMouseDown={(e) => e.preventDefault()}
            onClick={() => {
              update('maxWidth', limited ? 0 : limitedLineWidth);
              onClose();
            }}
          >
            {limited ? '取消行宽限制' : '限制行宽（阅读感更好）'}
          </button>
          <div className="my-2 border-t border-border" />
          <p className="px-2 pb-1 text-[11px] text-ink-muted">代码高亮</p>
          {highlightThemes.map((theme) => {
            const current = theme.id === highlightThemeId;
            return (
              <button
                key={theme.id}
                type="button"
                className={`${itemClass} flex items-center gap-2 ${current ? 'font-semibold text-accent' : ''}`}
                aria-pressed={current}
                onMouseDown={(e) => e.preventDefault()}
                onClick={() => onPickHighlight(theme.id)}
              >
                <span
                  className="rounded px-1 font-mono text-[10px] leading-4"
                  style={{ background: theme.bg, color: theme.token.keyword }}
                  aria-hidden="true"
                >
                  code
                </span>
                <span>{theme.name}</span>
              </button>
            );
          })}
        </div>
      )}
    </div>
  );
}
