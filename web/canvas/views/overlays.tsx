// Pieces laid over the canvas outside the world layer, untouched by pan and
// zoom: the corner bar while editing, the presenter bar while presenting, and
// the first-run starter cards with their tip. They show what they are given
// and call back; the board decides when they appear.

import type { ReactNode } from 'react';
import type { CanvasModule } from '../model/index';
import { panelToggleAttribute, type PanelName } from '../panels/panelToggles';
import { keepFromBoard } from './boardPresses';


export interface CanvasCornerBarProps {
  indexOpen: boolean;
  versionsOpen: boolean;
  onToggleIndex: () => void;
  onToggleVersions: () => void;
  onStartPresent: () => void;
  selected: CanvasModule | null;
  onEnhanceImage?: (module: CanvasModule) => void;
}

const cornerButton = 'inline-flex h-6 items-center rounded-md px-2 hover:bg-surface-muted';
const cornerActive = 'inline-flex h-6 items-center rounded-md px-2 bg-accent text-accent-ink';

/** 模块 and 版本: the marker tells the panels which button toggles them, so its press does not count as outside. */
function CornerToggle({ which, title, open, onClick, children }: { which: PanelName; title: string; open: boolean; onClick: () => void; children: ReactNode }) {
  return (
    <button type="button" {...{ [panelToggleAttribute]: which }} title={title} aria-pressed={open} className={open ? cornerActive : cornerButton} onClick={onClick}>
      {children}
    </button>
  );
}

export function CanvasCornerBar(props: CanvasCornerBarProps) {
  const { selected, onEnhanceImage } = props;
  return (
    <div
      data-canvas-corner-bar=""
      className="absolute left-3 top-3 z-40 flex items-center gap-1 rounded-lg border border-border bg-surface/90 p-1 text-xs text-ink"
      onMouseDown={keepFromBoard}
    >
      <CornerToggle which="index" title="画布内容清单：定位与改名" open={props.indexOpen} onClick={props.onToggleIndex}>
        模块
      </CornerToggle>
      <CornerToggle which="versions" title="版本：存一版 / 回到那一版 / 只回镜头（不动正文）" open={props.versionsOpen} onClick={props.onToggleVersions}>
        版本
      </CornerToggle>
      <button type="button" data-corner-present="" title="放映：只读走屏，← → 翻屏，Esc 退出（Z）" className={cornerButton} onClick={props.onStartPresent}>
        放映
      </button>
      {selected && selected.kind === 'image' && onEnhanceImage && (
        <>
          <span className="mx-0.5 h-4 w-px bg-border" />
          <button
            type="button"
            data-corner-enhance=""
            title={`把「${selected.title}」超分放大一版，落在原图右边`}
            className={cornerButton}
            onClick={() => onEnhanceImage(selected)}
          >
            放大清晰化
          </button>
        </>
      )}
    </div>
  );
}

export interface PresenterBarProps {
  index: number;
  total: number;
  title: string;
  playing: boolean;
  onPrev: () => void;
  onNext: () => void;
  onTogglePlay: () => void;
  onExit: () => void;
}

const roundButton = 'inline-flex h-6 w-6 items-center justify-center rounded-full hover:bg-surface-muted disabled:opacity-30 disabled:hover:bg-transparent';

export function PresenterBar({ index, total, title, playing, onPrev, onNext, onTogglePlay, onExit }: PresenterBarProps) {
  return (
    <div
      data-presenter-bar=""
      className="absolute bottom-4 left-1/2 z-50 flex max-w-full -translate-x-1/2 items-center gap-1 whitespace-nowrap rounded-full border border-border bg-surface/95 px-2 py-1 text-xs text-ink shadow-lg backdrop-blur"
    >
      <button type="button" data-presenter-prev="" title="上一帧（←）" className={roundButton} disabled={index <= 0} onClick={onPrev}>
        ‹
      </button>
      <span data-presenter-count="" className="min-w-10 text-center tabular-nums text-ink-muted">
        {index + 1}/{total}
      </span>
      <button type="button" data-presenter-next="" title="下一帧（→）" className={roundButton} disabled={index >= total - 1} onClick={onNext}>
        ›
      </button>
      <span data-presenter-title="" className="max-w-40 truncate" title={title}>
        {title}
      </span>
      <button type="button" data-presenter-play="" title="自动播放（空格暂停/继续），每帧停几秒" className="rounded-full px-2 py-0.5 hover:bg-surface-muted" onClick={onTogglePlay}>
        {playing ? '暂停' : '播放'}
      </button>
      <span className="mx-0.5 h-4 w-px bg-border" />
      <button type="button" data-presenter-exit="" title="退出演示（Esc），回到原来的视野" className="rounded-full px-2 py-0.5 text-ink-muted hover:bg-surface-muted" onClick={onExit}>
        退出 Esc
      </button>
    </div>
  );
}

export interface StarterCardDef {
  key: 'generate' | 'import' | 'blank';
  title: string;
  hint: string;
}

export const starterCardDefs: readonly StarterCardDef[] = Object.freeze([
  { key: 'generate', title: '一句话生成商品详情', hint: '写一句话 → 一条链接 + 商品图/标题/价格/描述，生成完直接进正文' },
  { key: 'import', title: '导入 Markdown', hint: '把已有的稿子粘进来，或打开一个 .md 文件' },
  { key: 'blank', title: '空白稿', hint: '不要模板，就从这一屏开始写' },
]);

export interface StarterCardsProps {
  onGenerate: () => void;
  onImport: () => void;
  onBlank: () => void;
}

export function StarterCards(props: StarterCardsProps) {
  const handlers: Record<StarterCardDef['key'], () => void> = { generate: props.onGenerate, import: props.onImport, blank: props.onBlank };
  return (
    <div className="pointer-events-none absolute inset-0 z-20">
      <div data-starter-cards="" className="pointer-events-auto absolute right-6 top-1/2 flex w-60 -translate-y-1/2 flex-col gap-2" onMouseDown={keepFromBoard}>
        <div className="text-xs font-medium text-ink-muted">第一次用？从这儿开始</div>
        {starterCardDefs.map((card) => (
          <button
            key={card.key}
            type="button"
            data-starter-card={card.key}
            title={card.hint}
            className="rounded-lg border border-border bg-surface px-3 py-2 text-left hover:border-accent"
            onClick={handlers[card.key]}
          >
            <div className="text-sm font-medium text-ink">{card.title}</div>
            <div className="text-[11px] text-ink-muted">{card.hint}</div>
          </button>
        ))}
      </div>
      <div data-canvas-tip="" className="pointer-events-none absolute bottom-4 left-1/2 -translate-x-1/2 rounded-full bg-surface/90 px-3 py-1 text-[11px] text-ink-muted">
        双击开始写 · 拖空白处平移 · 滚轮缩放
      </div>
    </div>
  );
}

export interface StoredCanvasNoticeProps {
  text: string;
  onDrop: () => void;
  onLoad: () => void;
}

/** Across the board's top while the stored canvas was too large to read: what happened, and the two ways out. */
export function StoredCanvasNotice({ text, onDrop, onLoad }: StoredCanvasNoticeProps) {
  return (
    <div
      data-canvas-stored-notice=""
      role="status"
      className="pointer-events-auto absolute left-1/2 top-3 z-30 flex max-w-xl -translate-x-1/2 items-start gap-3 rounded-lg border border-border bg-surface px-3 py-2 text-xs text-ink shadow"
      onMouseDown={keepFromBoard}
    >
      <span>{text}</span>
      <button
        type="button"
        data-canvas-drop-stored=""
        title="丢掉那份太大的存档，从这块画布接着存"
        className="shrink-0 rounded border border-border px-2 py-0.5 hover:border-accent"
        onClick={onDrop}
      >
        丢掉存档
      </button>
      <button
        type="button"
        data-canvas-load-stored=""
        title="还是把那份存档载入画布：画它要很久，窗口这段时间不动"
        className="shrink-0 rounded border border-border px-2 py-0.5 hover:border-accent"
        onClick={onLoad}
      >
        仍然载入
      </button>
    </div>
  );
}
