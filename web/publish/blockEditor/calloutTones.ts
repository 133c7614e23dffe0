// The callout tones in the order the selector offers them, each with its
// label and colours (border 300, background 50, text 900 of one family).
import type { CalloutTone } from '../../blocks';

export interface CalloutToneStyle {
  tone: CalloutTone;
  label: string;
  family: 'emerald' | 'sky' | 'amber' | 'rose';
  /** Border, background and text classes of the callout box. */
  box: string;
}

export const calloutToneStyles: readonly CalloutToneStyle[] = Object.freeze([
  { tone: 'tip', label: '提示', family: 'emerald', box: 'border-emerald-300 bg-emerald-50 text-emerald-900' },
  { tone: 'note', label: '说明', family: 'sky', box: 'border-sky-300 bg-sky-50 text-sky-900' },
  { tone: 'warning', label: '注意', family: 'amber', box: 'border-amber-300 bg-amber-50 text-amber-900' },
  { tone: 'danger', label: '警告', family: 'rose', box: 'border-rose-300 bg-rose-50 text-rose-900' },
] satisfies CalloutToneStyle[]);

/** A missing or unknown tone shows as a note. */
export function calloutToneStyle(tone: string | undefined): CalloutToneStyle {
  return calloutToneStyles.find((style) => style.tone === tone) ?? calloutToneStyles[1];
}
