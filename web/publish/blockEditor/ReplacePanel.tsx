// The panel that replaces a block's whole content (an image's address and
// caption). It opens under the floating bar with the focus in its first input.
import { useEffect, useRef, useState, type KeyboardEvent } from 'react';
import { blockTypeLabels, pictureAddress, type Block } from '../../blocks';
import { replaceBlockContent } from './replaceBlock';

export interface ReplacePanelProps {
  block: Block;
  onApply: (patch: Partial<Block>) => void;
  onClose: () => void;
  /** Given: an image block offers "从本机选图". */
  onPickImage?: () => void;
}

const inputClass = 'w-full rounded border border-border bg-surface px-2 py-1 text-xs outline-none focus:border-accent';
const buttonClass = 'inline-flex h-6 items-center rounded-full border border-border px-2 text-[11px] text-ink hover:bg-surface-muted';
const noFocus = (event: { preventDefault: () => void }) => event.preventDefault();

export function ReplacePanel({ block, onApply, onClose, onPickImage }: ReplacePanelProps) {
  const image = block.type === 'image';
  // The address as the writer reads it, not as the document writes it.
  const [input, setInput] = useState(image ? pictureAddress(block.src ?? '') : '');
  const [caption, setCaption] = useState(block.alt ?? '');
  const [error, setError] = useState<string | null>(null);
  const first = useRef<HTMLInputElement | null>(null);

  useEffect(() => {
    first.current?.focus();
  }, []);

  const apply = () => {
    const result = replaceBlockContent(block, input, caption);
    if (!result.ok) {
      setError(result.error);
      return;
    }
    onApply(result.patch);
    onClose();
  };
  const onKey = (event: KeyboardEvent<HTMLInputElement>, escapeCloses: boolean) => {
    if (event.nativeEvent.isComposing) return;
    if (event.key === 'Enter') {
      event.preventDefault();
      apply();
    } else if (event.key === 'Escape' && escapeCloses) {
      event.preventDefault();
      event.stopPropagation();
      onClose();
    }
  };

  return (
    <div className="w-80 space-y-2 rounded-lg border border-border bg-surface p-3 text-xs text-ink shadow-lg" data-replace-panel="" onMouseDown={(e) => e.stopPropagation()}>
      <div className="flex items-center justify-between">
        <span className="font-medium">替换这一块 · {blockTypeLabels[block.type]}</span>
        <button type="button" className={buttonClass} onMouseDown={noFocus} onClick={onClose}>
          取消
        </button>
      </div>
      <input
        ref={first}
        className={inputClass}
        placeholder={image ? '图片地址（https://… 或本机路径）' : '整块新内容'}
        value={input}
        spellCheck={false}
        onChange={(event) => {
          setInput(event.target.value);
          setError(null);
        }}
        onKeyDown={(event) => onKey(event, true)}
      />
      {image && (
        <input
          className={inputClass}
          placeholder="图注（alt，平台看不到图时显示这句）"
          value={caption}
          onChange={(event) => setCaption(event.target.value)}
          onKeyDown={(event) => onKey(event, false)}
        />
      )}
      {error !== null && (
        <p className="text-red-600" role="alert">
          {error}
        </p>
      )}
      <div className="flex items-center gap-2">
        <button type="button" className={`${buttonClass} border-accent bg-accent text-accent-ink hover:bg-accent`} onMouseDown={noFocus} onClick={apply}>
          应用替换
        </button>
        {image && onPickImage && (
          <button
            type="button"
            className={buttonClass}
            onMouseDown={noFocus}
            onClick={() => {
              onClose();
              onPickImage();
            }}
          >
            从本机选图
          </button>
        )}
        <span className="text-ink-muted">Enter 应用</span>
      </div>
    </div>
  );
}
