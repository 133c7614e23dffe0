// The welcome card: a blank document, the sample, or a file from disk.
import { productVersionLabel } from './product';
import { welcomeDocument } from './welcome';

export const sampleDocumentPath = '示例.md';

export interface WelcomeDialogProps {
  onClose: () => void;
  /** Starts a new empty document; asks first when the text is unsaved. */
  onNew: () => void;
  /** Runs the open dialog; asks first when the text is unsaved. */
  onOpen: () => void;
  /** Loads a text as a saved document under a path, without asking. */
  onLoadDocument: (path: string, text: string) => void;
  /** The keys that work now (see welcomeShortcutHint). */
  shortcutHint: string;
}

const buttonClass = 'w-full rounded-lg border border-border px-4 py-2.5 text-sm font-medium hover:bg-surface-muted';

// Holds no modal layer and ignores presses on the backdrop: only its buttons
// close it.
export function WelcomeDialog({ onClose, onNew, onOpen, onLoadDocument, shortcutHint }: WelcomeDialogProps) {
  return (
    <div className="fixed inset-0 z-50 flex items-center justify-center bg-black/40 p-4" data-testid="welcome-dialog">
      <div role="dialog" aria-modal="true" aria-labelledby="welcome-heading" className="w-full max-w-md rounded-2xl border border-border bg-surface p-6 text-ink shadow-2xl">
        <h2 id="welcome-heading" className="text-lg font-semibold">
          {productVersionLabel()}
        </h2>
        <p className="mt-2 text-sm leading-6 text-ink-muted">Markdown 源稿 → 各平台内联样式 HTML。左边写，右边就是能直接粘贴的样子。</p>
        <div className="mt-5 flex flex-col gap-2">
          <button
            type="button"
            className="w-full rounded-lg bg-accent px-4 py-2.5 text-sm font-medium text-accent-ink hover:opacity-90"
            onClick={() => {
              onClose();
              onNew();
            }}
          >
            新建空白文稿
          </button>
          <button
            type="button"
            className={buttonClass}
            onClick={() => {
              onLoadDocument(sampleDocumentPath, welcomeDocument);
              onClose();
            }}
          >
            载入示例文稿
          </button>
          <button
            type="button"
            className={buttonClass}
            onClick={() => {
              onClose();
              onOpen();
            }}
          >
            打开本地 .md
          </button>
        </div>
        <div className="mt-5 rounded-lg bg-surface-muted px-3 py-2 text-xs leading-5 text-ink-muted">
          {shortcutHint}
        </div>
        <div className="mt-4 flex justify-end">
          <button type="button" className="rounded-md px-3 py-1.5 text-sm text-ink-muted hover:bg-surface-muted" onClick={onClose}>
            关闭
          </button>
        </div>
      </div>
    </div>
  );
}
