import { Component, type ErrorInfo, type ReactNode } from 'react';
import { diagnosticsReport, recordError } from '../services/diagnostics/errorLog';
import { hostAdapter, setUnsaved } from '../host/hostAdapter';
import { secureDocumentForRecovery } from './recoveryDraft';

interface Props {
  children: ReactNode;
}

interface State {
  failed: boolean;
}

function stackText(error: unknown, info: ErrorInfo): string {
  const own = error instanceof Error && typeof error.stack === 'string' ? error.stack : '';
  const component = typeof info.componentStack === 'string' ? info.componentStack : '';
  return [own, component].filter((part) => part !== '').join('\n');
}

// Stands between the root component and a render failure. Once failed it
// stays failed; only a reload leaves the recovery screen.
export class ErrorBoundary extends Component<Props, State> {
  override state: State = { failed: false };

  static getDerivedStateFromError(): State {
    return { failed: true };
  }

  override componentDidCatch(error: unknown, info: ErrorInfo): void {
    recordError({ kind: 'react', message: error instanceof Error ? error : String(error), stack: stackText(error, info) });
    // The window must stay closable: once nothing unsaved is left only in
    // this page, the host's close guard is released.
    if (secureDocumentForRecovery()) setUnsaved(false);
  }

  override render(): ReactNode {
    if (!this.state.failed) return this.props.children;
    return <RecoveryScreen />;
  }
}

function RecoveryScreen() {
  return (
    <div className="flex h-full items-center justify-center bg-surface p-8 text-ink" data-testid="recovery-screen">
      <div className="w-full max-w-md rounded-2xl border border-border bg-surface-muted p-6 text-center">
        <h1 className="text-base font-semibold">界面出了点问题</h1>
        <p className="mt-2 text-xs leading-6 text-ink-muted">
          你的稿子还在自动保存的草稿里，重开应用就能拿回来。
          <br />
          把下面的诊断信息发给作者，能帮你更快修好它。
        </p>
        <div className="mt-4 flex justify-center gap-2">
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
