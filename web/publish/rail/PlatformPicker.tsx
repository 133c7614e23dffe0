// The target platform: a menu in two delivery sections, each row with its
// character limit against the document's count. Picking also copies.
import { listPlatformAdapters, platformAdapters } from '../../convert';
import { usePopover } from '../../shell/popover';
import { keepFocus } from './ExportMenu';
import { deliveryGroups, limitLabel } from './exportKinds';

export interface PlatformPickerProps {
  currentId: string;
  totalChars: number;
  compact: boolean;
  onPick: (id: string) => void;
}

export function PlatformPicker({ currentId, totalChars, compact, onPick }: PlatformPickerProps) {
  const { open, setOpen, ref: box, toggle } = usePopover();
  // An id that is not registered names nothing here; the bars show what it resolves to.
  const current = platformAdapters.get(currentId);
  const adapters = listPlatformAdapters();

  return (
    <div ref={box} className="relative">
      <button
        type="button"
        title={open ? undefined : '选平台，点了直接复制成该平台格式'}
        aria-expanded={open}
        className={`rounded-md border border-border px-2.5 text-xs hover:bg-surface-muted ${compact ? 'h-6' : 'h-8'} ${open ? 'bg-surface-muted' : ''}`}
        onMouseDown={keepFocus}
        onClick={toggle}
      >
        {(current ? current.def.name : '选平台') + ' ▾'}
      </button>
      {open && (
        <div role="menu" className="absolute right-0 top-full z-40 mt-1 max-h-[60vh] w-64 overflow-y-auto rounded-lg border border-border bg-surface p-1 shadow-lg">
          {deliveryGroups.map((group) => (
            <div key={group.delivery} role="group" aria-label={group.heading}>
              <div className="px-3 pb-1 pt-2 text-[11px] text-ink-muted">{group.heading}</div>
              {adapters
                .filter((adapter) => adapter.def.delivery === group.delivery)
                .map(({ def }) => {
                  const label = limitLabel(def.maxChars, totalChars);
                  const chosen = def.id === currentId;
                  return (
                    <button
                      key={def.id}
                      type="button"
                      role="menuitemradio"
                      aria-checked={chosen}
                      data-platform-id={def.id}
                      className={`flex w-full items-center justify-between gap-3 rounded-md px-3 py-1.5 text-left text-sm hover:bg-surface-muted ${chosen ? 'font-medium text-accent' : 'text-ink'}`}
                      onMouseDown={keepFocus}
                      onClick={() => {
                        setOpen(false);
                        onPick(def.id);
                      }}
                    >
                      <span className="truncate">{def.name}</span>
                      <span data-limit className={`shrink-0 text-xs ${label.over ? 'font-medium text-red-600' : 'text-ink-muted'}`}>
                        {label.text}
                      </span>
                    </button>
                  );
                })}
            </div>
          ))}
        </div>
      )}
    </div>
  );
}
