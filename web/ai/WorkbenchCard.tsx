// One of the workbench's ways to start: the whole card is one button.
export interface WorkbenchCardProps {
  title: string;
  summary: string;
  badge: string;
  badgeTone: 'ready' | 'pending';
  actionLabel: string;
  onAction: () => void;
  hint: string;
}

export function WorkbenchCard({ title, summary, badge, badgeTone, actionLabel, onAction, hint }: WorkbenchCardProps) {
  const tone = badgeTone === 'ready' ? 'bg-emerald-100 text-emerald-800' : 'bg-surface-muted text-ink-muted';
  return (
    <button
      type="button"
      className="flex flex-col items-start gap-2 rounded-xl border border-border bg-surface p-4 text-left shadow-sm hover:border-accent"
      onClick={onAction}
      data-workbench-card={title}
    >
      <span className="flex items-center gap-2">
        <span className="text-sm font-semibold">{title}</span>
        <span className={`rounded-full px-2 py-0.5 text-[11px] ${tone}`} data-badge-tone={badgeTone}>
          {badge}
        </span>
      </span>
      <span className="text-xs text-ink-muted">{summary}</span>
      <span className="rounded-md bg-accent px-3 py-1.5 text-xs font-medium text-accent-ink">{actionLabel}</span>
      <span className="text-[11px] text-ink-muted">{hint}</span>
    </button>
  );
}
