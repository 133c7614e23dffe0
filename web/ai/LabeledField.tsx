// A small muted label, the control below it and, when given, a hint line.
import type { ReactNode } from 'react';

export interface LabeledFieldProps {
  label: string;
  hint?: ReactNode;
  children: ReactNode;
}

export function LabeledField({ label, hint, children }: LabeledFieldProps) {
  return (
    <div className="flex flex-col gap-1">
      <span className="text-xs text-ink-muted">{label}</span>
      {children}
      {hint !== undefined && hint !== null && hint !== '' && <span className="text-[11px] leading-relaxed text-ink-muted">{hint}</span>}
    </div>
  );
}
