// Empty image slots laid out in a grid: in the selected frame, or in the area
// the board shows. The frame section and the overview share the count and the
// slot name, so a value typed in one shows in the other.

import { AccentButton, numberFieldClass, fieldClass } from './look';
import { placeholderCountMax, placeholderCountMin, readPlaceholderCount } from './inspectorRules';

export interface PlaceholderState {
  count: number;
  setCount: (count: number) => void;
  slotName: string;
  setSlotName: (name: string) => void;
}

export function PlaceholderBox({
  heading,
  placeholderText,
  state,
  onTile,
}: {
  heading: string;
  placeholderText?: string;
  state: PlaceholderState;
  onTile: () => void;
}) {
  return (
    <div className="space-y-1" data-placeholder-box="">
      <div className="text-[11px] font-medium text-ink-muted">{heading}</div>
      <div className="flex items-center gap-1">
        <input
          type="number"
          data-placeholder-count=""
          className={numberFieldClass}
          min={placeholderCountMin}
          max={placeholderCountMax}
          value={state.count}
          onChange={(event) => state.setCount(readPlaceholderCount(event.target.value))}
        />
        <input
          type="text"
          data-placeholder-slot=""
          className={`${fieldClass} min-w-0 flex-1`}
          placeholder={placeholderText}
          value={state.slotName}
          onChange={(event) => state.setSlotName(event.target.value)}
        />
        <AccentButton onClick={onTile}>平铺</AccentButton>
      </div>
    </div>
  );
}
