// The panel in which the writer ticks which toolbar items are shown: every
// item, in table order, whether shown or not.
import type { ToolbarConfig } from './toolbarConfig';
import { toolbarItems } from './toolbarItems';

export interface ToolbarCustomizerProps {
  config: ToolbarConfig;
  onToggleItem: (id: string) => void;
  onClose: () => void;
}

export function ToolbarCustomizer({ config, onToggleItem, onClose }: ToolbarCustomizerProps) {
  return (
    <div
      className="absolute right-0 top-full z-40 mt-1 w-72 rounded-lg border border-border bg-surface p-3 text-ink shadow-lg"
      data-testid="toolbar-customizer"
    >
      <p className="mb-2 text-sm font-medium">工具栏按钮</p>
      <div className="grid grid-cols-2 gap-x-2 gap-y-1">
        {toolbarItems.map((item) => (
          <label key={item.id} className="flex cursor-pointer items-center gap-1.5 rounded px-1 py-0.5 text-xs hover:bg-surface-muted">
            <input type="checkbox" data-item={item.id} checked={config[item.id] === true} onChange={() => onToggleItem(item.id)} />
            <span className="w-6 shrink-0 text-center" aria-hidden="true">
              {item.glyph}
            </span>
            <span>{item.label}</span>
          </label>
        ))}
      </div>
      <button type="button" className="mt-3 w-full rounded-md border border-border py-1 text-sm hover:bg-surface-muted" onClick={onClose}>
        完成
      </button>
    </div>
  );
}
