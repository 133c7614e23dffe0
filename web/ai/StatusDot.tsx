// A small round mark and its label: green and plain text when on, grey and
// muted when off. Shared by every AI view that shows what is ready.
export interface StatusDotProps {
  on: boolean;
  label: string;
}

export function StatusDot({ on, label }: StatusDotProps) {
  return (
    <span className={`inline-flex items-center gap-1.5 text-xs ${on ? 'text-ink' : 'text-ink-muted'}`} data-status-dot={on ? 'on' : 'off'}>
      <span aria-hidden="true" className={`inline-block h-2 w-2 shrink-0 rounded-full ${on ? 'bg-emerald-500' : 'bg-zinc-300'}`} />
      {label}
    </span>
  );
}
