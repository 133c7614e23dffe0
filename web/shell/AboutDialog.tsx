// The user's window on the error ledger, the manual update check and the
// account panel.
import { useState } from 'react';
import { AccountPanel } from '../services/account/AccountPanel';
import type { Account } from '../services/account/account';
import {
  clearErrorLog,
  diagnosticsFileName,
  diagnosticsReport,
  errorSummaryText,
  formatDateTime,
  loadErrorLogMeta,
  type ErrorLogMeta,
} from '../services/diagnostics/errorLog';
import { hostAdapter } from '../host/hostAdapter';
import { useModalLayer } from './modal';
import { appVersion, productTitle } from './product';
import { failureMessage } from './status';

export interface AboutDialogProps {
  onClose: () => void;
  onExportDiagnostics: () => void;
  onCheckUpdate: () => void;
  updating: boolean;
  /** What the last check asked for here found, shown beside its button. */
  updateNote?: string | null;
  account: Account | null;
  onAccountChange: (account: Account | null) => void;
}

const smallButton = 'rounded-md border border-border px-3 py-1.5 text-xs hover:bg-surface-muted disabled:opacity-50';

export function errorTotalsText(meta: ErrorLogMeta): string {
  return meta.kinds > 0 ? `${meta.total} 次 / ${meta.kinds} 类` : '没有记录到错误';
}

/** The report goes where the user chooses; in a plain browser it is downloaded under the proposed name. */
export async function exportDiagnosticsFile(setStatus: (text: string) => void, now: Date = new Date()): Promise<void> {
  try {
    const path = await hostAdapter.saveTextAs(diagnosticsFileName(now), diagnosticsReport(now));
    if (path) setStatus('已导出 ' + path);
  } catch (thrown) {
    setStatus('导出诊断文件失败：' + failureMessage(thrown));
  }
}

export function AboutDialog({ onClose, onExportDiagnostics, onCheckUpdate, updating, updateNote = null, account, onAccountChange }: AboutDialogProps) {
  useModalLayer(true, onClose);
  // Read when the dialog opens and after clearing; errors recorded while it
  // stays open show at the next opening.
  const [meta, setMeta] = useState<ErrorLogMeta>(loadErrorLogMeta);
  const [copying, setCopying] = useState(false);

  const handleCopy = () => {
    setCopying(true);
    // A failed copy is not caught here: it reaches the ledger as an
    // unhandled rejection, and the button comes back either way.
    void hostAdapter.copyText(errorSummaryText()).finally(() => setCopying(false));
  };

  const handleClear = () => {
    clearErrorLog();
    setMeta(loadErrorLogMeta());
  };

  return (
    <div
      className="fixed inset-0 z-50 flex items-center justify-center bg-black/50 p-4"
      data-testid="about-backdrop"
      // Only a press that starts on the backdrop itself closes the dialog.
      onMouseDown={(e) => {
        if (e.target === e.currentTarget) onClose();
      }}
    >
      <div
        role="dialog"
        aria-modal="true"
        aria-labelledby="about-heading"
        className="max-h-full w-full max-w-lg overflow-y-auto rounded-2xl border border-border bg-surface p-6 text-ink shadow-2xl"
        data-testid="about-dialog"
      >
        <header className="flex items-start justify-between gap-4">
          <div>
            <h2 id="about-heading" className="text-lg font-semibold">
              {productTitle}
            </h2>
            <p className="mt-0.5 text-xs text-ink-muted">{'版本 ' + appVersion}</p>
          </div>
          <button type="button" className={smallButton} onClick={onClose}>
            关闭
          </button>
        </header>

        <section className="mt-5 rounded-xl border border-border bg-surface-muted p-4" data-testid="about-diagnostics">
          <div className="flex items-baseline justify-between gap-3">
            <h3 className="text-sm font-semibold">错误诊断</h3>
            <span className="text-right text-xs tabular-nums text-ink-muted" data-testid="about-error-totals">
              {errorTotalsText(meta)}
            </span>
          </div>
          {meta.lastAt !== null && (
            <p className="mt-1 text-xs text-ink-muted" data-testid="about-error-last">
              {'最近一次 ' + formatDateTime(new Date(meta.lastAt))}
            </p>
          )}
          <p className="mt-2 text-xs leading-5 text-ink-muted">
            只记录错误类型、次数、信息与栈顶，<strong className="font-semibold text-ink">不记你的文档内容</strong>，也不会自动上传到任何地方。
          </p>
          <div className="mt-3 flex flex-wrap gap-2">
            <button type="button" className={smallButton} disabled={copying} onClick={handleCopy}>
              复制诊断信息
            </button>
            <button type="button" className={smallButton} onClick={onExportDiagnostics}>
              导出诊断文件
            </button>
            <button type="button" className={smallButton} onClick={handleClear}>
              清空记录
            </button>
          </div>
        </section>

        <div className="mt-4">
          <AccountPanel account={account} onAccountChange={onAccountChange} />
        </div>

        <div className="mt-4 flex items-center justify-between border-t border-border pt-4">
          <span className="text-sm">检查更新</span>
          {updateNote !== null && (
            <span className="min-w-0 flex-1 truncate px-3 text-right text-xs text-ink-muted" role="status" data-testid="about-update-note">
              {updateNote}
            </span>
          )}
          <button
            type="button"
            className={smallButton}
            disabled={updating}
            onClick={onCheckUpdate}
          >
            {updating ? '正在检查…' : '检查更新'}
          </button>
        </div>

        <p className="mt-4 text-xs leading-5 text-ink-muted">
          诊断文件可以自己决定发给谁；Vel Velmora 不托管你的稿子，也没有稿件上传接口。
        </p>
      </div>
    </div>
  );
}
