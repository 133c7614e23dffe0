// "画板": the boards, switched by a click and renamed by a double-click. One
// name field at a time; Enter or leaving it renames, Escape keeps the name.
// A rename still open when the panel goes away is committed as leaving the
// field would have.

import { LimitedInput } from '../views/LimitedInput';
import { useRenaming } from '../panels/useRenaming';
import { PlainButton, fieldClass } from './look';
import type { CanvasInspectorProps } from './types';

export function BoardsTab({ props }: { props: CanvasInspectorProps }) {
  const { boards, workspace } = props;
  // renamingBoardId and boardNameDraft.
  const renaming = useRenaming<string>((id, name) => props.onRenameBoard(id, name));
  const removable = boards.boards.length >= 2;
  return (
    <div className="space-y-2" data-inspector-boards="">
      <div className="flex items-center gap-1">
        <span className="flex-1 text-[11px] text-ink-muted">{boards.boards.length} 块画板 · 每块一份独立布局</span>
        <PlainButton onClick={props.onAddBoard}>新建</PlainButton>
      </div>
      {boards.boards.map((board, index) => {
        const active = board.id === boards.activeId;
        // The live canvas is the active board: its count is the canvas's own.
        const count = active ? workspace.modules.length : board.layout.modules.length;
        return (
          <div
            key={`${board.id}:${index}`}
            data-board-id={board.id}
            data-board-active={active ? 'true' : 'false'}
            className={`group flex items-center gap-1 rounded-lg border px-2 py-1 ${
              active ? 'border-accent bg-accent/10' : 'border-border hover:bg-surface-muted'
            }`}
          >
            {renaming.target === board.id ? (
              <LimitedInput
                autoFocus
                data-board-rename=""
                className={`${fieldClass} min-w-0 flex-1`}
                value={renaming.text}
                onText={renaming.setText}
                onBlur={renaming.commit}
                onKeyDown={(event) => {
                  if (event.key === 'Enter') {
                    event.preventDefault();
                    renaming.commit();
                  } else if (event.key === 'Escape') {
                    event.preventDefault();
                    renaming.cancel();
                  }
                }}
              />
            ) : (
              <button
                type="button"
                data-board-name=""
                className="flex min-w-0 flex-1 items-center gap-1 truncate text-left text-xs text-ink"
                title="点击切换，双击改名"
                onClick={() => props.onSwitchBoard(board.id)}
                onDoubleClick={() => renaming.start(board.id, board.name)}
              >
                <span className="truncate">{board.name}</span>
                {active && <span className="shrink-0 rounded bg-accent px-1 text-[10px] text-accent-ink">当前</span>}
              </button>
            )}
            <span className="shrink-0 text-[10px] tabular-nums text-ink-muted">{count}</span>
            {removable && (
              <button
                type="button"
                className="shrink-0 px-1 text-[11px] text-ink-muted opacity-0 hover:text-red-600 group-hover:opacity-100"
                title="删除这块画板"
                onClick={() => props.onRemoveBoard(board.id)}
              >
                ×
              </button>
            )}
          </div>
        );
      })}
      <div className="text-[11px] text-ink-muted">切换画板会把当前布局写回原画板 —— 排版不会丢。快照与演示路径是全局的。</div>
    </div>
  );
}
