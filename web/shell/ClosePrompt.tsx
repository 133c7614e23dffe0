// The question the window asks when it is closed over unsaved work. The host
// holds the close back and tells the page; only an answer here lets the
// window close.
import { useCallback, useEffect, useRef } from 'react';
import { confirmClose as hostConfirmClose, onCloseRequested as hostOnCloseRequested } from '../host/hostAdapter';

export type CloseChoice = 'save' | 'cancel' | 'discard';

export interface CloseChoiceRow {
  id: CloseChoice;
  label: string;
  className: string;
}

export const closeChoices: readonly CloseChoiceRow[] = [
  { id: 'save', label: '保存并关闭', className: 'bg-accent font-medium text-accent-ink hover:opacity-90' },
  { id: 'cancel', label: '留下继续写', className: 'border border-border text-ink-muted hover:bg-surface-muted' },
  {
    id: 'discard',
    label: '不保存，直接关闭',
    className: 'border border-rose-300 text-rose-600 hover:bg-rose-50',
  },
];

export const closePromptTitle = '还有没保存的改动';
export const closePromptText = '直接关窗口会丢掉刚才的编辑。自动保存的草稿还在，但还没写进你的 .md 文件。';

export function shouldCloseAfterChoice(choice: CloseChoice, saved: boolean): boolean {
  if (choice === 'cancel') return false;
  if (choice === 'discard') return true;
  return saved;
}

export interface ClosePromptHost {
  onCloseRequested: (handler: () => void) => () => void;
  confirmClose: () => void;
}

const defaultHost: ClosePromptHost = { onCloseRequested: hostOnCloseRequested, confirmClose: hostConfirmClose };

export interface ClosePromptOptions {
  handleSave: () => Promise<boolean>;
  /** The root component's state: the prompt is shown. */
  closePromptOpen: boolean;
  setClosePromptOpen: (open: boolean) => void;
  host?: ClosePromptHost;
}

/**
 * Listens for the host's close requests for the life of the caller and gives
 * the handler of the prompt's buttons. The save runs with the caller's latest
 * `handleSave`; the prompt stays on screen while it runs.
 */
export function useClosePrompt({ handleSave, setClosePromptOpen, host = defaultHost }: ClosePromptOptions): (choice: CloseChoice) => Promise<void> {
  const saveRef = useRef(handleSave);
  saveRef.current = handleSave;
  const setOpenRef = useRef(setClosePromptOpen);
  setOpenRef.current = setClosePromptOpen;
  const hostRef = useRef(host);
  hostRef.current = host;

  useEffect(() => hostRef.current.onCloseRequested(() => setOpenRef.current(true)), []);

  return useCallback(async (choice: CloseChoice) => {
    const saved = choice === 'save' ? await saveRef.current() : false;
    setOpenRef.current(false);
    if (shouldCloseAfterChoice(choice, saved)) hostRef.current.confirmClose();
  }, []);
}

export interface ClosePromptProps {
  open: boolean;
  onChoose: (choice: CloseChoice) => void;
}

// No modal layer: Escape and a click on the dimmed area do nothing; the
// shortcuts stay active (mod+s saves while it is shown).
export function ClosePrompt({ open, onChoose }: ClosePromptProps) {
  if (!open) return null;
  return (
    <div className="fixed inset-0 z-[70] flex items-center justify-center bg-black/40 p-4">
      <div
        role="dialog"
        aria-modal="true"
        aria-label={closePromptTitle}
        className="w-[min(92vw,420px)] rounded-xl border border-border bg-surface p-5 text-ink shadow-2xl"
      >
        <h2 className="text-base font-semibold">{closePromptTitle}</h2>
        <p className="mt-2 text-sm leading-6 text-ink-muted">{closePromptText}</p>
        <div className="mt-4 flex flex-col gap-2">
          {closeChoices.map((choice) => (
            <button
              key={choice.id}
              type="button"
              data-choice={choice.id}
              className={`w-full rounded-md px-3 py-2 text-[13px] ${choice.className}`}
              onClick={() => onChoose(choice.id)}
            >
              {choice.label}
            </button>
          ))}
        </div>
      </div>
    </div>
  );
}
