// The writing toolbar: the shown items in table order, a separator before each
// group, the emoji popover, the shell's extras pushed to the right end, and
// the gear that opens the customisation panel. In a narrow window the items
// wrap onto more rows rather than slide under the publish bar. Both popovers
// close on their button, on Escape and on a press anywhere outside the button
// and the popover; opening one closes any other.
import type { ReactNode } from 'react';
import { usePopover } from '../../shell/popover';
import type { DocumentCommands } from './documentCommands';
import { toolbarEntries, visibleToolbarItems, type ToolbarConfig } from './toolbarConfig';
import { ToolbarButton } from './ToolbarButton';
import { ToolbarCustomizer } from './ToolbarCustomizer';
import { toolbarGroupLabels, type ToolbarItem } from './toolbarItems';

export interface ToolbarProps {
  config: ToolbarConfig;
  actions: DocumentCommands;
  onToggleItem: (id: string) => void;
  /** Shown in the place of the "fontSettings" item. */
  fontSettings?: ReactNode;
  /** The emoji picker; mounted afresh each time its popover opens. */
  emojiPanel?: ReactNode;
  /** At the right end: the writing publish bar. */
  extras?: ReactNode;
}

// Separators before the display popover carry no group name: it is no
// ordinary button.
const separatorLabel = (item: ToolbarItem) => (item.id === 'fontSettings' ? null : toolbarGroupLabels[item.group]);

const toolbarClass = 'flex min-h-11 shrink-0 items-center gap-0.5 border-b border-border px-2 py-1.5';

/**
 * The toolbar's place before its items are drawn: one row of a button's
 * height (a narrow window's toolbar wraps onto more rows once it comes).
 */
export function ToolbarStandIn() {
  return (
    <div className={toolbarClass} aria-hidden="true" data-testid="toolbar-stand-in">
      <span className="h-8" />
    </div>
  );
}

export function Toolbar({ config, actions, onToggleItem, fontSettings, emojiPanel, extras }: ToolbarProps) {
  const emoji = usePopover();
  const customizer = usePopover();
  const entries = toolbarEntries(visibleToolbarItems(config), separatorLabel);

  const itemView = (item: ToolbarItem): ReactNode => {
    if (item.id === 'fontSettings') return <div key={item.id}>{fontSettings}</div>;
    if (item.id === 'emoji' && emojiPanel) {
      return (
        <div key={item.id} ref={emoji.ref} className="relative">
          <ToolbarButton label={item.label} glyph={item.glyph} pressed={emoji.open} onClick={emoji.toggle} />
          {emoji.open && <div className="absolute left-0 top-full z-40 mt-1">{emojiPanel}</div>}
        </div>
      );
    }
    const action = actions[item.id];
    return <ToolbarButton key={item.id} label={item.label} glyph={item.glyph} disabled={!action} onClick={action} />;
  };

  return (
    <div role="toolbar" aria-label="工具栏" className={toolbarClass} data-testid="toolbar">
      <div className="flex min-w-0 flex-1 flex-wrap items-center gap-0.5">
        {entries.map((entry) =>
          entry.kind === 'separator' ? (
            <span key={entry.key} className="mx-1 h-5 w-px shrink-0 bg-border" title={entry.label ?? undefined} data-testid="toolbar-separator" />
          ) : (
            itemView(entry.item)
          ),
        )}
      </div>
      <div className="ml-auto flex shrink-0 items-center gap-1">
        {extras}
        <div ref={customizer.ref} className="relative">
          <ToolbarButton label="自定义工具栏" glyph="⚙" pressed={customizer.open} onClick={customizer.toggle} />
          {customizer.open && <ToolbarCustomizer config={config} onToggleItem={onToggleItem} onClose={() => customizer.setOpen(false)} />}
        </div>
      </div>
    </div>
  );
}
