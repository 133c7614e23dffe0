// The three shell modes, the mode and platform target that last across
// starts, the switcher bar at the top of the window and the writing view's
// stored layout.
import { useMemo } from 'react';
import { defaultPlatformId, getPlatformAdapter, type PlatformAdapter } from '../convert/platforms';
import { storageGetJson, storageKeys, storageSetJson, useStoredString } from '../host/storage';

export type ShellMode = 'assistant' | 'writing' | 'publish';

export const defaultShellMode: ShellMode = 'assistant';

export interface ShellModeRow {
  id: ShellMode;
  label: string;
  hint: string;
}

export const shellModes: readonly ShellModeRow[] = [
  { id: 'assistant', label: '工作台', hint: 'AI 工作台：从想法到成稿' },
  { id: 'writing', label: '文档', hint: '写稿：Markdown + 预览' },
  { id: 'publish', label: '推文', hint: '排版：画布工作台' },
];

export function normalizeShellMode(value: unknown): ShellMode {
  return value === 'assistant' || value === 'writing' || value === 'publish' ? value : 'assistant';
}

export function shellModeForDigit(n: number): ShellMode {
  if (n === 2) return 'writing';
  if (n === 3) return 'publish';
  return 'assistant';
}

/** The writing view: editor only, editor and preview side by side, or preview only. */
export type ViewMode = 'write' | 'split' | 'preview';

export interface ModeLayout {
  tri: ViewMode;
  sidebar: boolean;
}

export function loadModeLayout(): ModeLayout {
  const stored = storageGetJson<unknown>(storageKeys.velmoraModeLayout, {});
  const record = typeof stored === 'object' && stored !== null && !Array.isArray(stored) ? (stored as Record<string, unknown>) : {};
  return {
    tri: record.tri === 'write' || record.tri === 'preview' ? record.tri : 'split',
    sidebar: record.sidebar !== false,
  };
}

/** A refused write reaches the storage-failure listener; nothing else happens. */
export function saveModeLayout(layout: ModeLayout): void {
  storageSetJson(storageKeys.velmoraModeLayout, { tri: layout.tri, sidebar: layout.sidebar }, { unlessHeld: true });
}

export interface StoredShellMode {
  /** The mode in effect. */
  shellMode: ShellMode;
  /** The text as stored, which may name no mode; it stays until a mode is chosen. */
  storedMode: string;
  setShellMode: (mode: ShellMode) => void;
}

/** The shell mode kept under its storage key and followed across windows of the same origin. */
export function useStoredShellMode(): StoredShellMode {
  const [storedMode, setShellMode] = useStoredString(storageKeys.velmoraAppMode, defaultShellMode);
  return { shellMode: normalizeShellMode(storedMode), storedMode, setShellMode };
}

export interface PlatformTarget {
  /** The stored id, not corrected: an id no profile has stays until the user picks a platform. */
  platformId: string;
  setPlatformId: (id: string) => void;
  /** The profile of that id, or weixin's for an id no profile has. */
  adapter: PlatformAdapter;
}

export function usePlatformTarget(): PlatformTarget {
  const [platformId, setPlatformId] = useStoredString(storageKeys.velmoraPlatformTarget, defaultPlatformId);
  const adapter = useMemo(() => getPlatformAdapter(platformId), [platformId]);
  return { platformId, setPlatformId, adapter };
}

export interface ModeSwitcherProps {
  shellMode: ShellMode;
  onSelect: (mode: ShellMode) => void;
  detailOpen: boolean;
  onOpenDetail: () => void;
  llmPanelOpen: boolean;
  onOpenLlm: () => void;
}

const tabBase = 'rounded-md px-3 py-1 text-xs transition-colors';
const tabOn = 'bg-accent font-medium text-accent-ink';
const tabOff = 'text-ink-muted hover:bg-surface-muted hover:text-ink';

/** The switcher's bar, also the stand-in that keeps its place (AppFrame). */
export const modeSwitcherClass = 'flex h-9 shrink-0 items-center gap-1 border-b border-border bg-surface px-2 text-ink';

export function ModeSwitcher({ shellMode, onSelect, detailOpen, onOpenDetail, llmPanelOpen, onOpenLlm }: ModeSwitcherProps) {
  const current = shellModes.find((row) => row.id === shellMode);
  return (
    <div className={modeSwitcherClass} data-testid="mode-switcher">
      <div className="flex items-center gap-1" role="tablist">
        {shellModes.map((row) => {
          const active = row.id === shellMode;
          return (
            <button
              key={row.id}
              type="button"
              role="tab"
              aria-selected={active}
              title={row.hint}
              className={`${tabBase} ${active ? tabOn : tabOff}`}
              onClick={() => onSelect(row.id)}
            >
              {row.label}
            </button>
          );
        })}
      </div>
      {current && <span className="ml-2 truncate text-xs text-ink-muted">{current.hint}</span>}
      <div className="ml-auto flex items-center gap-1">
        <button
          type="button"
          title="一句话生成：说一句商品或活动，AI 解析成 商品图 / 标题 / 价格 / 描述 / 链接 五块，直接落进推文编辑区"
          aria-pressed={detailOpen}
          className={`${tabBase} ${detailOpen ? tabOn : tabOff}`}
          onClick={() => onOpenDetail()}
        >
          一句话生成
        </button>
        <button
          type="button"
          title="AI 连接：配置你自己的 OpenAI 兼容端点"
          aria-pressed={llmPanelOpen}
          className={`${tabBase} ${llmPanelOpen ? tabOn : tabOff}`}
          onClick={() => onOpenLlm()}
        >
          AI
        </button>
      </div>
    </div>
  );
}
