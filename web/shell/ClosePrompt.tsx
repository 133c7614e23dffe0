// The question the window asks when it is closed over unsaved work. The host
// holds the close back and tells the page; only an answer here lets the
// window close.
import { useCallback, useEffect, useRef, useState } from 'react';
import {
  confirmClose as hostConfirmClose,
  onCloseCheck as hostOnCloseCheck,
  onCloseRequested as hostOnCloseRequested,
} from '../host/hostAdapter';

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
    className: 'border border-rose-400/70 text-rose-500 hover:bg-rose-500/10',
  },
];

export const closePromptTitle = '还有没保存的改动';
export const closePromptText = '直接关窗口会丢掉刚才的编辑。自动保存的草稿还在，但还没写进你的 .md 文件。';
export const draftNotWrittenText = '草稿没能写进本地存储：现在关掉，刚才的改动就没了。可以先「保存并关闭」，或者留下来用「另存为」存到磁盘。';
export const discardAnywayLabel = '仍然关闭，丢掉改动';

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
  /**
   * Writes the draft of the open document now; true when it then holds the
   * text. "不保存，直接关闭" promises the draft, and the autosave may still be
   * waiting for its delay.
   */
  flushDraft: () => boolean;
  /** The root component's state: the prompt is shown. */
  closePromptOpen: boolean;
  setClosePromptOpen: (open: boolean) => void;
  host?: ClosePromptHost;
}

export interface ClosePromptControl {
  resolve: (choice: CloseChoice) => Promise<void>;
  /** The last "不保存，直接关闭" found the draft unwritten; the next one closes regardless. */
  draftNotWritten: boolean;
}

/**
 * Listens for the host's close requests for the life of the caller and gives
 * the handler of the prompt's buttons. The save runs with the caller's latest
 * `handleSave`; the prompt stays on screen while it runs. A discard writes the
 * draft first; when that fails the prompt says so and stays, and a second
 * discard closes.
 */
export function useClosePrompt({ handleSave, flushDraft, setClosePromptOpen, host = defaultHost }: ClosePromptOptions): ClosePromptControl {
  const saveRef = useRef(handleSave);
  saveRef.current = handleSave;
  const flushRef = useRef(flushDraft);
  flushRef.current = flushDraft;
  const setOpenRef = useRef(setClosePromptOpen);
  setOpenRef.current = setClosePromptOpen;
  const hostRef = useRef(host);
  hostRef.current = host;
  const [draftNotWritten, setDraftNotWritten] = useState(false);
  const warnedRef = useRef(false);

  useEffect(() => hostRef.current.onCloseRequested(() => setOpenRef.current(true)), []);

  const resolve = useCallback(async (choice: CloseChoice) => {
    if (choice === 'discard' && !warnedRef.current && !flushRef.current()) {
      warnedRef.current = true;
      setDraftNotWritten(true);
      return;
    }
    const saved = choice === 'save' ? await saveRef.current() : false;
    warnedRef.current = false;
    setDraftNotWritten(false);
    setOpenRef.current(false);
    if (shouldCloseAfterChoice(choice, saved)) hostRef.current.confirmClose();
  }, []);

  return { resolve, draftNotWritten };
}

/**
 * Answers the host's question at a close for the life of the caller: `check`
 * writes the draft of the latest text (an edit of this very task included)
 * and tells whether that text is unsaved, which brings the prompt; otherwise
 * the window closes.
 */
export function useCloseCheck(check: () => boolean, register: (check: () => boolean) => () => void = hostOnCloseCheck): void {
  const checkRef = useRef(check);
  checkRef.current = check;
  const registerRef = useRef(register);
  useEffect(() => registerRef.current(() => checkRef.current()), []);
}

export interface ClosePromptProps {
  open: boolean;
  onChoose: (choice: CloseChoice) => void;
  /** The draft could not be written: the prompt warns, and discarding says what it costs. */
  draftNotWritten?: boolean;
}

// No modal layer: Escape and a click on the dimmed area do nothing; the
// shortcuts stay active (mod+s saves while it is shown).
export function ClosePrompt({ open, onChoose, draftNotWritten = false }: ClosePromptProps) {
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
        {draftNotWritten && (
          <p role="alert" className="mt-2 rounded-md border border-rose-400/60 bg-rose-500/10 px-3 py-2 text-sm leading-6 text-ink">
            {draftNotWrittenText}
          </p>
        )}
        <div className="mt-4 flex flex-col gap-2">
          {closeChoices.map((choice) => (
            <button
              key={choice.id}
              type="button"
              data-choice={choice.id}
              className={`w-full rounded-md px-3 py-2 text-[13px] ${choice.className}`}
              onClick={() => onChoose(choice.id)}
            >
              {choice.id === 'discard' && draftNotWritten ? discardAnywayLabel : choice.label}
            </button>
          ))}
        </div>
      </div>
    </div>
  );
}
