// "发布产物 ▾": the menu of whole-document exports.
import { usePopover } from '../../shell/popover';
import { exportKinds, type ExportKind } from './exportKinds';

export interface ExportMenuProps {
  compact: boolean;
  onPick: (kind: ExportKind) => void;
}

// Pressing a button of the bar leaves the focus (and selection) in the editor.
export const keepFocus = (event: { preventDefault: () => void }) => event.preventDefault();

export function ExportMenu({ compact, onPick }: ExportMenuProps) {
  const { open, setOpen, ref: box, toggle } = usePopover();

  return (
    <div ref={box} className="relative">
      <button
        type="button"
        title={open ? undefined : '把整篇导成 HTML / PDF / 长图，或生成分享链接'}
        aria-label="发布产物"
        aria-expanded={open}
        className={`rounded-md border border-border px-2.5 text-xs hover:bg-surface-muted ${compact ? 'h-6' : 'h-8'} ${open ? 'bg-surface-muted' : ''}`}
        onMouseDown={keepFocus}
        onClick={toggle}
      >
        发布产物 ▾
      </button>
      {open && (
        <div role="menu" className="absolute right-0 top-full z-40 mt-1 w-72 rounded-lg border border-border bg-surface p-1 shadow-lg">
          {exportKinds.map((row) => (
            <button
              key={row.id}
              type="button"
              role="menuitem"
              data-export-kind={row.id}
              className="block w-full rounded-md px-3 py-2 text-left hover:bg-surface-muted"
              onMouseDown={keepFocus}
              onClick={() => {
                setOpen(false);
                onPick(row.id);
              }}
            >
              <span className="block text-sm text-ink">{row.label}</span>
              <span className="block text-xs text-ink-muted">{row.hint}</span>
            </button>
          ))}
        </div>
      )}
    </div>
  );
}
