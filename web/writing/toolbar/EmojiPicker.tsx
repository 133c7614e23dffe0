// The emoji panel under the toolbar's "表情" button: one category at a time,
// starting on the first each time it is made. It stays open while the writer
// picks; pressing its buttons leaves the focus in the editor.
import { useState } from 'react';
import { emojiCategories } from './emojiCategories';
import { keepFocus } from './ToolbarButton';

export interface EmojiPickerProps {
  onPick: (emoji: string) => void;
}

export function EmojiPicker({ onPick }: EmojiPickerProps) {
  const [shown, setShown] = useState(0);
  const category = emojiCategories[shown] ?? emojiCategories[0]!;
  return (
    <div className="w-72 rounded-lg border border-border bg-surface p-2 text-ink shadow-lg" data-testid="emoji-picker">
      <div role="tablist" className="mb-2 flex gap-1 overflow-x-auto pb-1">
        {emojiCategories.map((c, i) => (
          <button
            key={c.label}
            type="button"
            role="tab"
            aria-selected={i === shown}
            className={`shrink-0 rounded px-2 py-0.5 text-xs ${i === shown ? 'bg-accent/15 text-accent' : 'hover:bg-surface-muted'}`}
            onMouseDown={keepFocus}
            onClick={() => setShown(i)}
          >
            {c.label}
          </button>
        ))}
      </div>
      <div className="grid grid-cols-8 gap-0.5" role="tabpanel" aria-label={category.label}>
        {category.emojis.map((emoji) => (
          <button
            key={emoji}
            type="button"
            title={emoji}
            className="h-8 rounded text-lg leading-none hover:bg-surface-muted"
            onMouseDown={keepFocus}
            onClick={() => onPick(emoji)}
          >
            {emoji}
          </button>
        ))}
      </div>
    </div>
  );
}
