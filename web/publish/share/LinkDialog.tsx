// "插入链接": a Markdown link from the selected text and an address typed or
// pasted from the clipboard.
import { useEffect, useRef, useState, type KeyboardEvent } from 'react';
import { hostAdapter } from '../../host/hostAdapter';
import { trimText } from './linkConfig';

export interface LinkDialogProps {
  initialText: string;
  onClose: () => void;
  onConfirm: (text: string, address: string) => void;
}

export function LinkDialog({ initialText, onClose, onConfirm }: LinkDialogProps) {
  const [text, setText] = useState(initialText);
  const [address, setAddress] = useState('');
  const [pasted, setPasted] = useState(false);
  const addressField = useRef<HTMLInputElement>(null);

  useEffect(() => addressField.current?.focus(), []);

  const ready = trimText(address) !== '';
  const confirm = () => {
    if (!ready) return;
    onConfirm(trimText(text) === '' ? '链接' : trimText(text), trimText(address));
  };

  const paste = async () => {
    const clip = trimText(await hostAdapter.readClipboardText());
    if (clip === '') return;
    setAddress(clip);
    setPasted(true);
    addressField.current?.focus();
  };

  const onKeyDown = (event: KeyboardEvent) => {
    // The Enter that ends an input-method composition only commits the text.
    if (event.nativeEvent.isComposing || event.keyCode === 229) return;
    if (event.key === 'Escape') {
      event.preventDefault();
      event.stopPropagation();
      onClose();
    } else if (event.key === 'Enter' && !event.shiftKey) {
      event.preventDefault();
      confirm();
    }
  };

  return (
    <div
      className="fixed inset-0 z-50 flex items-center justify-center bg-black/40 p-4"
      data-testid="link-dialog-backdrop"
      onMouseDown={(event) => {
        if (event.target === event.currentTarget) onClose();
      }}
    >
      <div
        role="dialog"
        aria-modal="true"
        aria-label="插入链接"
        className="w-full max-w-md rounded-xl border border-border bg-surface p-5 text-ink shadow-2xl"
        onKeyDown={onKeyDown}
      >
        <h2 className="text-base font-semibold">插入链接</h2>
        <label className="mt-4 block text-xs text-ink-muted">
          链接文字
          <input
            className="mt-1 block w-full rounded-md border border-border bg-surface px-2.5 py-1.5 text-sm text-ink outline-none focus:border-accent"
            placeholder="链接文字"
            value={text}
            onChange={(event) => setText(event.target.value)}
          />
        </label>
        <label className="mt-3 block text-xs text-ink-muted">
          网址
          <span className="mt-1 flex gap-2">
            <input
              ref={addressField}
              className="block min-w-0 flex-1 rounded-md border border-border bg-surface px-2.5 py-1.5 text-sm text-ink outline-none focus:border-accent"
              placeholder="https://…（可直接 Ctrl+V）"
              spellCheck={false}
              value={address}
              onChange={(event) => {
                setAddress(event.target.value);
                setPasted(false);
              }}
            />
            <button
              type="button"
              title="从剪贴板粘贴"
              className={`shrink-0 rounded-md border border-border px-2.5 text-xs hover:bg-surface-muted ${pasted ? 'text-accent' : 'text-ink'}`}
              onClick={() => void paste()}
            >
              {pasted ? '已粘贴' : '粘贴'}
            </button>
          </span>
        </label>
        <div className="mt-5 flex justify-end gap-2">
          <button type="button" className="rounded-md border border-border px-3 py-1.5 text-xs hover:bg-surface-muted" onClick={onClose}>
            取消
          </button>
          <button
            type="button"
            disabled={!ready}
            className="rounded-md bg-accent px-3 py-1.5 text-xs font-medium text-accent-ink hover:opacity-90 disabled:opacity-50"
            onClick={confirm}
          >
            插入
          </button>
        </div>
      </div>
    </div>
  );
}
