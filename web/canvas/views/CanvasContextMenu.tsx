// The board's pop-up menu. It stays inside the window (the clamp uses the
// window's size, not the board's) and keeps its presses from the board, so a
// pick ends no inside-editing, clears no selection and starts no pan.

import { useEffect, useRef } from 'react';
import { useOutsideClick } from '../../shell/modal';
import { keepFromBoard, noCanvasMenu } from './boardPresses';

export interface ContextMenuItem {
  id: string;
  label: string;
  danger?: boolean;
  onSelect: () => void;
}

export interface CanvasContextMenuProps {
  x: number;
  y: number;
  items: readonly ContextMenuItem[];
  onClose: () => void;
}

export const contextMenuWidthRoom = 150;
const menuPadding = 24;
const entryHeight = 26;

/** Where the menu's corner goes: at the point, moved in so the window holds it, never closer than 4 px to its edge. */
export function contextMenuPosition(x: number, y: number, count: number, windowSize: { w: number; h: number }): { left: number; top: number } {
  return {
    left: Math.max(4, Math.min(x, windowSize.w - contextMenuWidthRoom)),
    top: Math.max(4, Math.min(y, windowSize.h - menuPadding - entryHeight * count)),
  };
}

export function CanvasContextMenu({ x, y, items, onClose }: CanvasContextMenuProps) {
  const ref = useRef<HTMLDivElement | null>(null);
  const onCloseRef = useRef(onClose);
  onCloseRef.current = onClose;
  useOutsideClick(onClose, { ref, wheel: true });
  useEffect(() => {
    // Ahead of the board's own Escape (which would also leave focus mode): this one only closes the menu.
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== 'Escape' || event.isComposing) return;
      event.preventDefault();
      event.stopPropagation();
      onCloseRef.current();
    };
    window.addEventListener('keydown', onKey, true);
    return () => window.removeEventListener('keydown', onKey, true);
  }, []);
  const { left, top } = contextMenuPosition(x, y, items.length, { w: window.innerWidth, h: window.innerHeight });
  return (
    <div
      ref={ref}
      role="menu"
      data-canvas-context-menu=""
      className="absolute z-50 min-w-32 rounded-lg border border-border bg-surface py-1 text-xs shadow-lg"
      style={{ left, top }}
      onMouseDown={keepFromBoard}
      onContextMenu={noCanvasMenu}
    >
      {items.map((item) => (
        <button
          key={item.id}
          type="button"
          role="menuitem"
          data-menu-item={item.id}
          className={`block w-full px-3 py-1 text-left hover:bg-surface-muted ${item.danger ? 'text-red-600' : 'text-ink'}`}
          onClick={() => {
            item.onSelect();
            onCloseRef.current();
          }}
        >
          {item.label}
        </button>
      ))}
    </div>
  );
}
