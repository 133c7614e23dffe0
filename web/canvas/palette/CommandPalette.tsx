// The command palette: a search box over a grouped list of commands, drawn
// above the whole window. One numbering (display order) serves the highlight,
// the pointer and Enter. Running a command closes the palette first, in the
// same event, so a command that opens a dialog opens it with the palette gone.
import { useEffect, useMemo, useRef, useState, type KeyboardEvent } from 'react';
import { groupPaletteCommands, paletteDisplayRows, rankPaletteCommands, type PaletteCommand } from './palette';

export interface CommandPaletteProps {
  open: boolean;
  commands: readonly PaletteCommand[];
  onClose: () => void;
}

export const palettePlaceholder = '搜命令：画框、导出、演示、模板…';

export function CommandPalette({ open, commands, onClose }: CommandPaletteProps) {
  if (!open) return null;
  return <OpenPalette commands={commands} onClose={onClose} />;
}

// Mounted only while open, so every opening starts with an empty query and
// the first row highlighted.
function OpenPalette({ commands, onClose }: Omit<CommandPaletteProps, 'open'>) {
  const [query, setQuery] = useState('');
  const [cursor, setCursor] = useState(0);
  const input = useRef<HTMLInputElement>(null);
  const list = useRef<HTMLDivElement>(null);

  const groups = useMemo(() => groupPaletteCommands(rankPaletteCommands(commands, query)), [commands, query]);
  const rows = useMemo(() => paletteDisplayRows(groups), [groups]);
  const count = rows.length;
  // A shorter list (fewer matches without typing) pulls the highlight onto its last row.
  const shown = Math.min(cursor, Math.max(0, count - 1));
  useEffect(() => {
    if (shown !== cursor) setCursor(shown);
  }, [shown, cursor]);

  useEffect(() => {
    const timer = window.setTimeout(() => input.current?.focus(), 0);
    return () => window.clearTimeout(timer);
  }, []);

  useEffect(() => {
    const row = list.current?.querySelector<HTMLElement>('[data-cursor="true"]');
    row?.scrollIntoView?.({ block: 'nearest' });
  }, [shown]);

  const runRow = (command: PaletteCommand) => {
    onClose();
    command.run();
  };

  // The keys it acts on stay with it: the window's listeners (a board panel's
  // Escape, the board's arrows) never see them.
  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    if (event.nativeEvent.isComposing) return;
    if (['Escape', 'ArrowDown', 'ArrowUp', 'Enter'].includes(event.key)) event.stopPropagation();
    switch (event.key) {
      case 'Escape':
        event.preventDefault();
        onClose();
        return;
      case 'ArrowDown':
        event.preventDefault();
        setCursor(count === 0 ? 0 : (shown + 1) % count);
        return;
      case 'ArrowUp':
        event.preventDefault();
        setCursor(count === 0 ? 0 : (shown - 1 + count) % count);
        return;
      case 'Enter': {
        event.preventDefault();
        const command = rows[shown];
        if (command) runRow(command);
        return;
      }
      default:
    }
  };

  let index = 0;
  return (
    <div
      className="fixed inset-0 flex justify-center bg-black/35 px-4"
      style={{ zIndex: 100, paddingTop: '12vh' }}
      data-testid="command-palette"
      onMouseDown={(event) => {
        if (event.target === event.currentTarget) onClose();
      }}
    >
      <div
        role="dialog"
        aria-label="命令面板"
        className="flex h-fit w-full flex-col overflow-hidden rounded-xl border border-border bg-surface shadow-2xl"
        style={{ maxWidth: 560 }}
        onKeyDown={onKeyDown}
      >
        <div className="flex items-center gap-2 border-b border-border px-3 py-2">
          <span className="text-ink-muted" aria-hidden>
            &gt;
          </span>
          <input
            ref={input}
            value={query}
            onChange={(event) => {
              setQuery(event.target.value);
              setCursor(0);
            }}
            placeholder={palettePlaceholder}
            aria-label="搜命令"
            className="min-w-0 flex-1 bg-transparent text-[14px] text-ink outline-none placeholder:text-ink-muted"
          />
          <KeyCap text="Esc" />
        </div>
        <div ref={list} className="overflow-y-auto py-1" style={{ maxHeight: '52vh' }} data-testid="palette-list">
          {count === 0 ? (
            <div className="px-3 py-6 text-center text-[13px] text-ink-muted">没有匹配「{query}」的命令</div>
          ) : (
            groups.map((group) => (
              <div key={group.name} role="group" aria-label={group.name}>
                <div className="px-3 pb-0.5 pt-2 text-[11px] text-ink-muted">{group.name}</div>
                {group.items.map((command) => {
                  const row = index++;
                  const active = row === shown;
                  return (
                    <button
                      key={command.id}
                      type="button"
                      data-palette-id={command.id}
                      data-cursor={active ? 'true' : 'false'}
                      className={`flex w-full items-center gap-2 px-3 py-1.5 text-left text-[13px] ${
                        active ? 'bg-accent/15 text-ink' : 'text-ink hover:bg-surface-muted'
                      }`}
                      onMouseEnter={() => setCursor(row)}
                      onClick={() => runRow(command)}
                    >
                      <span className="min-w-0 truncate">{command.title}</span>
                      {command.hint !== undefined && <span className="shrink-0 text-[11px] text-ink-muted">{command.hint}</span>}
                      <span className="flex-1" />
                      {command.keys !== undefined && command.keys.length > 0 && <KeyCap text={command.keys.join('')} />}
                    </button>
                  );
                })}
              </div>
            ))
          )}
        </div>
        <div className="flex items-center gap-3 border-t border-border bg-surface-muted px-3 py-1.5 text-[11px] text-ink-muted">
          <span>↑↓ 选择</span>
          <span>Enter 执行</span>
          <span className="flex-1" />
          <span data-testid="palette-count">{count} 条</span>
        </div>
      </div>
    </div>
  );
}

function KeyCap({ text }: { text: string }) {
  return <kbd className="shrink-0 rounded border border-border bg-surface-muted px-1.5 py-px font-sans text-[11px] text-ink-muted">{text}</kbd>;
}
