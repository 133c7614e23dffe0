// A one-line text field for titles and names with a length limit counted in
// UTF-16 code units. The limit is applied here rather than by the element's
// maxlength: an input method's composition (pinyin) must never be cut while it
// is open, or the engine's input method loses it. While a composition is open
// the field shows its own text and reports nothing; at its end the final text
// is limited once and reported.

import { forwardRef, useRef, useState, type ChangeEvent, type CompositionEvent, type InputHTMLAttributes } from 'react';
import { cutCodeUnits } from '../../blocks/index';

/**
 * What a typed change leaves in a field holding at most `max` units: a change
 * that does not lengthen the text is taken (deleting from an over-long stored
 * title works), a lengthening one is refused once the field is full and
 * otherwise cut to the limit, never between the halves of a surrogate pair.
 */
export function limitTyped(previous: string, next: string, max: number | undefined): string {
  if (max === undefined || next.length <= max || next.length <= previous.length) return next;
  if (previous.length >= max) return previous;
  return cutCodeUnits(next, max);
}

export interface LimitedInputProps extends Omit<InputHTMLAttributes<HTMLInputElement>, 'value' | 'onChange' | 'maxLength'> {
  value: string;
  /** The most code units the field takes; none for no limit. */
  limit?: number;
  /** Every typed change, limited; during a composition only at its end. */
  onText: (text: string) => void;
}

export const LimitedInput = forwardRef<HTMLInputElement, LimitedInputProps>(function LimitedInput(
  { value, limit, onText, onCompositionStart, onCompositionEnd, onKeyDown, ...rest },
  ref,
) {
  // The composition's own text while it is open; null when none is open.
  const [composing, setComposing] = useState<string | null>(null);
  const before = useRef(value);
  // An engine may send the input event of a composition's last step after its end.
  const endedWith = useRef<string | null>(null);

  const report = (raw: string) => onText(limitTyped(before.current, raw, limit));

  const onChange = (event: ChangeEvent<HTMLInputElement>) => {
    const raw = event.target.value;
    if (composing !== null || (event.nativeEvent as InputEvent).isComposing) {
      setComposing(raw);
      return;
    }
    if (endedWith.current !== null && raw === endedWith.current) {
      endedWith.current = null;
      return;
    }
    endedWith.current = null;
    before.current = value;
    report(raw);
  };

  return (
    <input
      {...rest}
      ref={ref}
      value={composing ?? value}
      onChange={onChange}
      onCompositionStart={(event: CompositionEvent<HTMLInputElement>) => {
        before.current = value;
        endedWith.current = null;
        setComposing(event.currentTarget.value);
        onCompositionStart?.(event);
      }}
      onCompositionEnd={(event: CompositionEvent<HTMLInputElement>) => {
        const raw = event.currentTarget.value;
        setComposing(null);
        endedWith.current = raw;
        report(raw);
        onCompositionEnd?.(event);
      }}
      onKeyDown={(event) => {
        // Keys that end or cancel a composition belong to the input method.
        if (event.nativeEvent.isComposing || composing !== null || event.keyCode === 229) return;
        onKeyDown?.(event);
      }}
    />
  );
});
