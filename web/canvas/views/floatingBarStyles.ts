// The look of the canvas's floating bars, which the block editor's bar shares:
// a pill with a thin border on a translucent, blurred surface, compact round
// buttons, and the pressed state of a button whose menu or panel is open.
export const floatingBarStyles = Object.freeze({
  bar: 'flex items-center gap-0.5 rounded-full border border-border bg-surface/90 px-1 py-0.5 shadow-md backdrop-blur',
  button:
    'inline-flex h-6 select-none items-center rounded-full px-2 text-[11px] leading-none text-ink hover:bg-surface-muted disabled:cursor-default disabled:opacity-40 disabled:hover:bg-transparent',
  pressed: 'bg-surface-muted',
  separator: 'mx-0.5 h-3.5 w-px bg-border',
});
