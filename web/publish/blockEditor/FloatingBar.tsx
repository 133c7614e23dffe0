// The selected block's floating bar with its two menus. Pressing a control
// never takes the focus (a field being edited keeps it), and presses on the
// bar do not reach the editor or the canvas behind it.
import type { DragEvent, ReactNode, RefObject } from 'react';
import { blockTypeLabels, blockTypes, type BlockType } from '../../blocks';
import { floatingBarStyles } from '../../canvas/views/floatingBarStyles';

export type TypeMenuMode = 'convert' | 'insert';
export type MoreAction = 'up' | 'down' | 'duplicate' | 'insert' | 'replace' | 'remove';

const keepFocus = (event: { preventDefault: () => void }) => event.preventDefault();

function BarButton({ title, pressed, onClick, children }: { title: string; pressed?: boolean; onClick: () => void; children: ReactNode }) {
  return (
    <button
      type="button"
      title={title}
      aria-pressed={pressed}
      className={`${floatingBarStyles.button} ${pressed ? floatingBarStyles.pressed : ''}`}
      onMouseDown={keepFocus}
      onClick={onClick}
    >
      {children}
    </button>
  );
}

export interface FloatingBarProps {
  barRef: RefObject<HTMLDivElement | null>;
  typeMenu: TypeMenuMode | null;
  moreOpen: boolean;
  rewriteOpen: boolean;
  onConvert: () => void;
  onRewrite: () => void;
  onMore: () => void;
  onDragStart: (event: DragEvent) => void;
  onDragEnd: () => void;
  /** Drawn below the bar: the open menu or panel. */
  children?: ReactNode;
}

export function FloatingBar({ barRef, typeMenu, moreOpen, rewriteOpen, onConvert, onRewrite, onMore, onDragStart, onDragEnd, children }: FloatingBarProps) {
  return (
    <div ref={barRef} className="absolute bottom-full left-0 z-30 mb-1" data-canvas-bar="" onMouseDown={(event) => event.stopPropagation()}>
      <div className={`${floatingBarStyles.bar} relative w-max`}>
        <span
          className={`${floatingBarStyles.button} cursor-grab`}
          title="按住这个把手拖动可以换位置"
          draggable
          data-drag-handle=""
          onDragStart={onDragStart}
          onDragEnd={onDragEnd}
        >
          ⠿
        </span>
        <BarButton title="换成别的区块类型" pressed={typeMenu === 'convert'} onClick={onConvert}>
          转换
        </BarButton>
        <BarButton title="拿这一块当输入，让 AI 再写一遍（先生成看，不会直接改正文）" pressed={rewriteOpen} onClick={onRewrite}>
          AI 重写
        </BarButton>
        <span className={floatingBarStyles.separator} />
        <BarButton title="更多动作：上移 / 下移 / 复制 / 插入 / 替换 / 删除" pressed={moreOpen} onClick={onMore}>
          ⋯
        </BarButton>
      </div>
      {children}
    </div>
  );
}

const menuItemClass = 'block w-full rounded px-2 py-1 text-left text-xs hover:bg-surface-muted disabled:cursor-default disabled:opacity-40 disabled:hover:bg-transparent';

export function MoreMenu({ first, last, onAction }: { first: boolean; last: boolean; onAction: (action: MoreAction) => void }) {
  const item = (action: MoreAction, label: string, title: string, disabled = false, extra = '') => (
    <button type="button" title={title} disabled={disabled} className={`${menuItemClass} ${extra}`} onMouseDown={keepFocus} onClick={() => onAction(action)}>
      {label}
    </button>
  );
  return (
    <div className="absolute right-0 top-full z-40 mt-1 w-28 rounded-lg border border-border bg-surface p-1 text-ink shadow-lg" data-more-menu="">
      {item('up', '上移', '上移', first)}
      {item('down', '下移', '下移', last)}
      {item('duplicate', '复制', '复制')}
      {item('insert', '插入', '在下面插一个新区块')}
      {item('replace', '替换', '整块换掉（图片块换地址与图注）')}
      {item('remove', '删除', '删除', false, 'text-red-600')}
    </div>
  );
}

export function TypeMenu({ current, onAssets, onPick }: { current: BlockType; onAssets: () => void; onPick: (type: BlockType) => void }) {
  return (
    <div className="absolute left-0 top-full z-30 mt-1 w-36 rounded-lg border border-border bg-surface p-1 text-ink shadow-lg" data-type-menu="">
      <button type="button" className={menuItemClass} onMouseDown={keepFocus} onClick={onAssets}>
        从资产库插入…
      </button>
      <div className="my-1 h-px bg-border" />
      {blockTypes.map((type) => (
        <button
          key={type}
          type="button"
          data-type={type}
          aria-current={type === current ? 'true' : undefined}
          className={`${menuItemClass} ${type === current ? 'bg-accent/10 text-accent' : ''}`}
          onMouseDown={keepFocus}
          onClick={() => onPick(type)}
        >
          {blockTypeLabels[type]}
        </button>
      ))}
    </div>
  );
}
