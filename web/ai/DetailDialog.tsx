// "一句话生成": the sentence, its generation's progress, the recent results
// and the way to the AI settings. The sentence, the task and the history
// belong to the root component, so closing the dialog loses none of them and
// never stops a generation.
import { useEffect, useRef, useState } from 'react';
import { relativeAgeText, type DetailHistoryEntry } from '../publish/detail';
import { useModalLayer } from '../shell/modal';
import type { AiTask, AiTaskState } from './aiTasks';

export interface DetailDialogProps {
  onClose: () => void;
  task: AiTask | null;
  onRun: (sentence: string) => Promise<string | null>;
  onCancel?: () => void;
  draft: string;
  onDraftChange: (text: string) => void;
  onConfigureAi: () => void;
  history?: readonly DetailHistoryEntry[];
  onUseHistory?: (entry: DetailHistoryEntry) => void;
}

export const detailPlaceholder = '用一句话说清要卖什么。例：景德镇白瓷马克杯，350ml，带木盖和勺，卖 59，办公室和家里都合适';
export const detailHint =
  '生成后直接进推文编辑区，拆成商品图 / 标题 / 价格 / 描述 / 链接五个区块， 每块能单独编辑、排序、删除、替换。会替换编辑区现有内容 —— 旧内容自动留在版本历史里，Ctrl+Z 也能回来。';
export const runningHint = '关掉这个窗口不影响它，跑完照样落进编辑区。上面那条任务带一直看得到进度。';
export const failedHint = '失败原因在上面。改完可以再点一次「生成并载入」。';
export const historyCaption = '最近生成 · 点「再用」直接载入，不重新调 AI';
export const historyShown = 5;
export const tickMs = 500;

const headline: Record<AiTaskState, string> = { running: '正在生成', done: '生成完成', failed: '生成失败', canceled: '已取消' };
const tint: Record<AiTaskState, string> = {
  running: 'border-border bg-surface-muted',
  done: 'border-emerald-300 bg-emerald-50 text-emerald-900',
  failed: 'border-red-300 bg-red-50 text-red-900',
  canceled: 'border-border bg-surface-muted',
};

const smallButton = 'shrink-0 rounded-md border border-border px-2.5 py-1.5 text-xs hover:bg-surface-muted disabled:cursor-not-allowed disabled:opacity-50';
const accentButton = 'shrink-0 rounded-md bg-accent px-3 py-1.5 text-xs font-medium text-accent-ink hover:opacity-90 disabled:cursor-not-allowed disabled:opacity-50';

/** Seconds since the task began, counted while it runs (also for a run this dialog did not send). */
function useElapsed(task: AiTask | null, running: boolean): number {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    if (!running) return;
    setNow(Date.now());
    const timer = setInterval(() => setNow(Date.now()), tickMs);
    return () => clearInterval(timer);
  }, [running]);
  return task && running ? Math.max(0, now - task.startedAt) : 0;
}

function ProgressBox({ task, elapsed }: { task: AiTask; elapsed: number }) {
  const running = task.state === 'running';
  const line = task.state === 'failed' && task.note !== '' ? task.note : task.stage;
  return (
    <div
      className={`flex flex-col gap-1 rounded-lg border p-3 text-xs ${tint[task.state]}`}
      data-detail-progress=""
      data-detail-progress-state={task.state}
    >
      <div className="flex items-center gap-2">
        <span className="shrink-0 font-medium">{headline[task.state]}</span>
        <span className="min-w-0 flex-1 truncate" title={line} data-testid="detail-progress-line">
          {line}
        </span>
        {running && <span className="shrink-0 tabular-nums" data-testid="detail-elapsed">{`${Math.floor(elapsed / 1000)} 秒`}</span>}
      </div>
      {running && task.snippet !== '' && (
        <div className="truncate font-mono text-[11px] text-ink-muted" title={task.snippet} data-testid="detail-snippet">
          {task.snippet}
        </div>
      )}
      {running && <p className="text-ink-muted">{runningHint}</p>}
      {task.state === 'failed' && <p>{failedHint}</p>}
    </div>
  );
}

export function DetailDialog(props: DetailDialogProps) {
  const { task, draft } = props;
  useModalLayer(true, props.onClose);
  const [message, setMessage] = useState<string | null>(null);
  const box = useRef<HTMLTextAreaElement | null>(null);
  const running = task !== null && task.state === 'running';
  const elapsed = useElapsed(task, running);
  const blank = draft.trim() === '';

  useEffect(() => box.current?.focus(), []);

  const send = async () => {
    const s = draft.trim();
    if (s === '' || running) return;
    setMessage(null);
    const answer = await props.onRun(s);
    if (answer) setMessage(answer);
  };

  const history = props.onUseHistory && props.history && props.history.length > 0 ? props.history.slice(0, historyShown) : [];

  return (
    <div className="fixed inset-0 z-50 flex items-center justify-center bg-black/40 p-4" data-testid="detail-backdrop">
      <div
        role="dialog"
        aria-modal="true"
        aria-labelledby="detail-dialog-heading"
        className="flex max-h-[85vh] w-full max-w-[32rem] flex-col gap-3 overflow-y-auto rounded-2xl border border-border bg-surface px-5 py-4 text-ink shadow-2xl"
        data-testid="detail-dialog"
      >
        <header className="flex items-center justify-between">
          <h2 id="detail-dialog-heading" className="text-sm font-semibold">
            一句话生成
          </h2>
          <button type="button" className={smallButton} onClick={props.onClose}>
            关闭
          </button>
        </header>
        <textarea
          ref={box}
          aria-label="一句话描述"
          rows={3}
          className="w-full resize-none rounded-md border border-border bg-surface-muted px-2 py-1.5 text-[13px] text-ink outline-none focus:border-accent disabled:opacity-60"
          placeholder={detailPlaceholder}
          value={draft}
          disabled={running}
          onChange={(event) => props.onDraftChange(event.target.value)}
          onKeyDown={(event) => {
            if (event.key !== 'Enter' || !(event.ctrlKey || event.metaKey)) return;
            event.preventDefault();
            void send();
          }}
        />
        <p className="text-xs text-ink-muted">{detailHint}</p>
        {task && <ProgressBox task={task} elapsed={elapsed} />}
        {history.length > 0 && (
          <div className="flex flex-col gap-1" data-testid="detail-history">
            <p className="text-xs text-ink-muted">{historyCaption}</p>
            {history.map((entry) => (
              <div key={entry.id} className="flex items-center gap-2 text-xs" data-detail-history-entry={entry.id}>
                <span className="min-w-0 flex-1 truncate" title={entry.sentence}>
                  {entry.sentence}
                </span>
                <span className="shrink-0 text-ink-muted">{relativeAgeText(entry.at)}</span>
                <button type="button" className={smallButton} disabled={running} onClick={() => props.onUseHistory?.(entry)}>
                  再用
                </button>
              </div>
            ))}
          </div>
        )}
        {message !== null && (
          <p className="text-xs text-amber-600" data-testid="detail-message">
            {message}
          </p>
        )}
        <div className="flex items-center gap-2">
          <button type="button" className={accentButton} disabled={running || blank} onClick={() => void send()}>
            {running ? '生成中…' : '生成并载入'}
          </button>
          {running && props.onCancel && (
            <button type="button" className={smallButton} onClick={props.onCancel}>
              取消
            </button>
          )}
          <span className="text-xs text-ink-muted">Ctrl+Enter</span>
          <button type="button" className={`${smallButton} ml-auto`} onClick={props.onConfigureAi}>
            去配置 AI
          </button>
        </div>
      </div>
    </div>
  );
}
