// The inspector's one look: label rows, small bordered buttons in wrapping
// rows, the accent button, full-width fields, the red delete button.

import type { ButtonHTMLAttributes, ReactNode } from 'react';

export function Row({ label, children }: { label: string; children: ReactNode }) {
  return (
    <div className="flex items-center gap-2 text-xs">
      <span className="shrink-0 text-ink-muted">{label}</span>
      <span className="min-w-0 flex-1 truncate text-right text-ink">{children}</span>
    </div>
  );
}

export function Buttons({ children }: { children: ReactNode }) {
  return <div className="flex flex-wrap gap-1">{children}</div>;
}

export function PlainButton({ className, ...rest }: ButtonHTMLAttributes<HTMLButtonElement>) {
  return (
    <button
      type="button"
      className={`rounded border border-border bg-surface px-2 py-0.5 text-[11px] text-ink hover:bg-surface-muted ${className ?? ''}`}
      {...rest}
    />
  );
}

export function AccentButton({ className, ...rest }: ButtonHTMLAttributes<HTMLButtonElement>) {
  return <button type="button" className={`rounded bg-accent px-2 py-0.5 text-[11px] text-accent-ink hover:opacity-90 ${className ?? ''}`} {...rest} />;
}

export function DeleteButton(props: ButtonHTMLAttributes<HTMLButtonElement>) {
  return <button type="button" className="w-full rounded border border-red-300 px-2 py-1 text-[11px] text-red-600 hover:bg-red-50" {...props} />;
}

export const fieldClass = 'w-full rounded border border-border bg-surface px-2 py-1 text-xs text-ink outline-none focus:border-accent';
export const numberFieldClass = 'w-16 rounded border border-border bg-surface px-2 py-1 text-xs text-ink outline-none focus:border-accent';

export function Box({ children }: { children: ReactNode }) {
  return <div className="space-y-2 rounded-lg border border-border bg-surface-muted p-2">{children}</div>;
}
