// The look of the canvas's floating bars, which the block editor's bar shares:
// a pill with a thin border on a translucent, blurred surface, compact round
// buttons, and the pressed state of a button whose menu or panel is open.
export const floatingBarStyles = Object.freeze({
  bar: 'flex flex-nowrap items-center gap-0.5 whitespace-nowrap rounded-full border border-border/70 bg-surface/85 p-1 shadow-[0_10px_30px_-12px_rgba(0,0,0,0.45)] backdrop-blur',
  button:
    'inline-flex h-6 select-none items-center rounded-full px-2 text-[11px] leading-none text-ink transition-colors hover:bg-surface-muted disabled:cursor-default disabled:opacity-40 disabled:hover:bg-transparent',
  danger: 'inline-flex h-6 select-none items-center rounded-full px-2 text-[11px] leading-none text-red-600 transition-colors hover:bg-red-500/10',
  pressed: 'bg-surface-muted',
  separator: 'mx-0.5 h-4 w-px shrink-0 bg-border',
  menu: 'absolute right-0 top-8 z-[90] w-40 rounded-lg border border-border bg-surface p-1 shadow-xl',
  menuItem: 'block w-full rounded px-2 py-1 text-left text-[11px] text-ink hover:bg-surface-muted',
  menuDanger: 'block w-full rounded px-2 py-1 text-left text-[11px] text-red-600 hover:bg-red-500/10',
  menuDivider: 'my-1 block h-px bg-border',
});
