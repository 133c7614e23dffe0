import { Component, useEffect, useState, type ErrorInfo, type ReactNode } from 'react';
import { diagnosticsReport, recordError } from '../services/diagnostics/errorLog';
import { confirmClose, hostAdapter, onCloseRequested, setUnsaved } from '../host/hostAdapter';
import { latestDocumentSnapshot, secureDocumentForRecovery } from './recoveryDraft';

interface Props {
  children: ReactNode;
}

interface State {
  failed: boolean;
  /** Nothing unsaved is left only in this page (null until that is known). */
  secured: boolean | null;
}

function stackText(error: unknown, info: ErrorInfo): string {
  const own = error instanceof Error && typeof error.stack === 'string' ? error.stack : '';
  const component = typeof info.componentStack === 'string' ? info.componentStack : '';
  return [own, component].filter((part) => part !== '').join('\n');
}

// Stands between the root component and a render failure. Once failed it
// stays failed; only a reload leaves the recovery screen.
export class ErrorBoundary extends Component<Props, State> {
  override state: State = { failed: false, secured: null };

  static getDerivedStateFromError(): Partial<State> {
    return { failed: true };
  }

  override componentDidCatch(error: unknown, info: ErrorInfo): void {
    recordError({ kind: 'react', message: error instanceof Error ? error : String(error), stack: stackText(error, info) });
    // The window must stay closable: once nothing unsaved is left only in
    // this page, the host's close guard is released.
    const secured = secureDocumentForRecovery();
    if (secured) setUnsaved(false);
    this.setState({ secured });
  }

  override render(): ReactNode {
    if (!this.state.failed) return this.props.children;
    return <RecoveryScreen secured={this.state.secured !== false} />;
  }
}

export const draftLostText = '稿子没能写进草稿。先点「复制正文」，把它粘到别处存好，再关窗口。';
export const closeLosesText = '现在关掉，没保存的改动就没了。';

// With the draft unwritten the host still holds the window's close back; the
// close request comes here, since the root component that answers it is gone.
function useCloseRequestWhileUnsecured(secured: boolean): [boolean, () => void] {
  const [asked, setAsked] = useState(false);
  useEffect(() => {
    if (secured) return;
    return onCloseRequested(() => setAsked(true));
  }, [secured]);
  return [asked, () => setAsked(false)];
}

function RecoveryScreen({ secured }: { secured: boolean }) {
  const [closeAsked, dismissClose] = useCloseRequestWhileUnsecured(secured);
  const copyDocument = () => void hostAdapter.copyText(latestDocumentSnapshot()?.doc ?? '');
  return (
    <div className="flex h-full items-center justify-center bg-surface p-8 text-ink" data-testid="recovery-screen">
      <div className="w-full max-w-md rounded-2xl border border-border bg-surface-muted p-6 text-center">
        <h1 className="text-base font-semibold">界面出了点问题</h1>
        <p className="mt-2 text-xs leading-6 text-ink-muted">
          {secured ? '你的稿子还在自动保存的草稿里，重开应用就能拿回来。' : draftLostText}
          <br />
          把下面的诊断信息发给作者，能帮你更快修好它。
        </p>
        {closeAsked && (
          <div role="alert" className="mt-4 rounded-lg border border-rose-400/60 bg-rose-500/10 p-3 text-xs leading-6 text-ink">
            <p>{closeLosesText}</p>
            <div className="mt-2 flex justify-center gap-2">
              <button type="button" className="rounded-md border border-border bg-surface px-3 py-1.5" onClick={dismissClose}>
                先不关
              </button>
              <button type="button" className="rounded-md border border-rose-400/70 bg-surface px-3 py-1.5 text-rose-500" onClick={() => confirmClose()}>
                仍然关闭
              </button>
            </div>
          </div>
        )}
        <div className="mt-4 flex justify-center gap-2">
          {!secured && (
            <button type="button" className="rounded-md bg-accent px-3 py-1.5 text-xs font-medium text-accent-ink" onClick={copyDocument}>
              复制正文
            </button>
          )}
          <button
            type="button"
            className="rounded-md bg-accent px-3 py-1.5 text-xs font-medium text-accent-ink"
            // A failed copy is left to the global handler on purpose.
            onClick={() => void hostAdapter.copyText(diagnosticsReport())}
          >
            复制诊断信息
          </button>
          <button type="button" className="rounded-md border border-border px-3 py-1.5 text-xs" onClick={() => window.location.reload()}>
            重开
          </button>
        </div>
      </div>
    </div>
  );
}
