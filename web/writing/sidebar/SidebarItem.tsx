// One file row of the favourites and the recent list: two lines, an optional
// star and an optional remove button.
export interface SidebarItemProps {
  primary: string;
  secondary: string;
  active: boolean;
  onOpen: () => void;
  onStar?: () => void;
  starred?: boolean;
  onRemove?: () => void;
}

export function SidebarItem({ primary, secondary, active, onOpen, onStar, starred, onRemove }: SidebarItemProps) {
  return (
    <div
      className={`group/item flex items-center gap-1 px-2 ${active ? 'bg-accent/15' : 'hover:bg-surface'}`}
      data-active={active ? 'true' : 'false'}
    >
      <button type="button" className="min-w-0 flex-1 py-1 pl-1 text-left" title={secondary} onClick={onOpen}>
        <span className="block truncate text-xs text-ink">{primary}</span>
        <span className="block truncate text-[10px] text-ink-muted">{secondary}</span>
      </button>
      {onStar && (
        <button
          type="button"
          title={starred ? '取消收藏' : '收藏'}
          className={`shrink-0 px-1 text-xs ${starred ? 'text-accent' : 'text-ink-muted opacity-0 focus-visible:opacity-100 group-hover/item:opacity-100'}`}
          onClick={onStar}
        >
          {starred ? '★' : '☆'}
        </button>
      )}
      {onRemove && (
        <button
          type="button"
          title="从列表移除"
          className="shrink-0 px-1 text-xs text-ink-muted opacity-0 hover:text-ink focus-visible:opacity-100 group-hover/item:opacity-100"
          onClick={onRemove}
        >
          ✕
        </button>
      )}
    </div>
  );
}
