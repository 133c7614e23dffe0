// One collapsible section of the sidebar. Its open flag lives here only, so
// it returns to the default whenever the sidebar is drawn again.
import { useState, type ReactNode } from 'react';

export interface SidebarSectionProps {
  title: string;
  count: number;
  defaultOpen: boolean;
  /** A control at the right end of the header. */
  action?: ReactNode;
  children: ReactNode;
}

export function SidebarSection({ title, count, defaultOpen, action, children }: SidebarSectionProps) {
  const [open, setOpen] = useState(defaultOpen);
  return (
    <section className="border-b border-border" data-section={title} data-open={open ? 'true' : 'false'}>
      <div className="flex h-8 items-center pr-2">
        <button
          type="button"
          className="flex h-full min-w-0 flex-1 items-center gap-1 px-2 text-left text-xs font-semibold text-ink"
          aria-expanded={open}
          onClick={() => setOpen((v) => !v)}
        >
          <span className="w-3 text-ink-muted">{open ? '▾' : '▸'}</span>
          <span>{title}</span>
          <span className="font-normal text-ink-muted">({count})</span>
        </button>
        {action}
      </div>
      {open && <div className="pb-2">{children}</div>}
    </section>
  );
}

/** The text a section shows while it has no rows. */
export function SidebarEmpty({ children }: { children: ReactNode }) {
  return <p className="px-3 py-1 text-[11px] leading-relaxed text-ink-muted">{children}</p>;
}

/** A small button in a section header. */
export function SidebarAction({ label, title, onClick, keepFocus }: { label: string; title?: string; onClick: () => void; keepFocus?: boolean }) {
  return (
    <button
      type="button"
      title={title}
      className="rounded px-1.5 py-0.5 text-[11px] text-ink-muted hover:bg-surface hover:text-ink"
      // The editor keeps its focus and selection when asked to.
      onMouseDown={keepFocus ? (event) => event.preventDefault() : undefined}
      onClick={onClick}
    >
      {label}
    </button>
  );
}
