// The panel under the block editor's bar that has a chat model write one
// block again. The answer is only previewed; the document changes when the
// writer applies it, as one edit that Ctrl+Z takes back. One request at a
// time; closing the panel aborts a running one and drops its answer.
import { useCallback, useEffect, useRef, useState, type KeyboardEvent } from 'react';
import { blockTypeLabels, type Block } from '../../blocks';
import { readLlmConfig, streamChat, type LlmConfig } from '../../ai';
import { llmKeyArriving } from '../../ai/llmKey';
import { useModalLayer } from '../../shell/modal';
import { findRewriteAction, rewriteActionsFor, rewriteTimeoutMs } from './rewriteActions';
import { fitRewriteToBlock, rewritePatch } from './rewriteOutput';
import { blockRewriteText, buildRewritePrompt, checkChatSettings } from './rewritePrompt';

export type RewritePhase = 'idle' | 'running' | 'ready';

export interface RewritePanelProps {
  block: Block;
  /** The whole list, for the context. */
  blocks: readonly Block[];
  onApply: (patch: Partial<Block>) => void;
  onClose: () => void;
  /** The chat settings and the chat client; the AI services' own by default. */
  readConfig?: () => LlmConfig;
  chat?: typeof streamChat;
  /** The read of the chat key from the secret store while it is under way, else null. */
  keyArriving?: () => Promise<void> | null;
}

export const emptyFitMessage = '模型没返回能用的文字，换个动作或「换一版」再试';
const elapsedTickMs = 500;

const buttonClass =
  'inline-flex h-6 items-center rounded-full border border-border px-2 text-[11px] text-ink hover:bg-surface-muted disabled:cursor-default disabled:opacity-50';
const noFocus = (event: { preventDefault: () => void }) => event.preventDefault();

export function RewritePanel({
  block,
  blocks,
  onApply,
  onClose,
  readConfig = readLlmConfig,
  chat = streamChat,
  keyArriving = llmKeyArriving,
}: RewritePanelProps) {
  const actions = rewriteActionsFor(block.type);
  const [phase, setPhase] = useState<RewritePhase>('idle');
  const [actionKey, setActionKey] = useState(actions[0]?.key ?? 'polish');
  const [extra, setExtra] = useState('');
  const [result, setResult] = useState('');
  const [error, setError] = useState<string | null>(null);
  const [finished, setFinished] = useState(0);
  const [elapsed, setElapsed] = useState(0);

  // The running request: its number, its abort handle and when it started.
  const run = useRef<{ id: number; controller: AbortController; startedAt: number } | null>(null);
  const lastRunId = useRef(0);
  const closed = useRef(false);

  useModalLayer(true, onClose);

  useEffect(() => {
    closed.current = false;
    return () => {
      closed.current = true;
      run.current?.controller.abort();
      run.current = null;
    };
  }, []);

  useEffect(() => {
    if (phase !== 'running') return;
    const timer = setInterval(() => {
      const current = run.current;
      if (current) setElapsed(Math.round((performance.now() - current.startedAt) / 1000));
    }, elapsedTickMs);
    return () => clearInterval(timer);
  }, [phase]);

  // Runs the request of run `id`, begun at the click; the settings are read
  // only now, so a key that was still on its way at the click is used.
  const request = useCallback(
    (id: number, controller: AbortController) => {
      if (closed.current || run.current?.id !== id) return;
      const config = readConfig();
      const check = checkChatSettings(config);
      if (!check.ok) {
        run.current = null;
        setError(check.message);
        setPhase('idle');
        return;
      }
      const prompt = buildRewritePrompt({ blocks, blockId: block.id, action: actionKey, extra });
      const asStarted = block;
      void chat(config, prompt.messages, { timeoutMs: rewriteTimeoutMs, signal: controller.signal }).then((answer) => {
        if (run.current?.id === id) run.current = null;
        // Closed meanwhile, or a newer run started after this one was stopped.
        if (closed.current || lastRunId.current !== id) return;
        setFinished((n) => n + 1);
        if (!answer.ok) {
          setPhase('idle');
          setError(answer.message);
          return;
        }
        const fitted = fitRewriteToBlock(answer.data.content, asStarted);
        if (fitted === '') {
          setPhase('idle');
          setError(emptyFitMessage);
          return;
        }
        setResult(fitted);
        setPhase('ready');
      });
    },
    [readConfig, chat, blocks, block, actionKey, extra],
  );

  const start = useCallback(() => {
    if (run.current !== null) return;
    const id = ++lastRunId.current;
    const controller = new AbortController();
    run.current = { id, controller, startedAt: performance.now() };
    setError(null);
    setResult('');
    setElapsed(0);
    setPhase('running');
    // Right after the start the key may still be on its way from the secret
    // store: a click then waits for it rather than finding none.
    const arriving = keyArriving();
    if (arriving) void arriving.then(() => request(id, controller));
    else request(id, controller);
  }, [keyArriving, request]);

  const stop = () => {
    run.current?.controller.abort();
    run.current = null;
    setPhase('idle');
  };

  const apply = () => {
    const text = result.trim();
    if (text === '') return;
    onApply(rewritePatch(block, text));
    onClose();
  };

  const onExtraKey = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key !== 'Enter' || event.nativeEvent.isComposing) return;
    event.preventDefault();
    start();
  };

  const running = phase === 'running';
  const original = blockRewriteText(block);
  const mainLabel = phase === 'ready' ? '换一版' : finished > 0 ? '重试' : '生成一版';
  const chosen = findRewriteAction(actionKey);

  return (
    <div
      className="w-96 space-y-2 rounded-lg border border-border bg-surface p-3 text-xs text-ink shadow-lg"
      data-rewrite-panel={phase}
      onMouseDown={(event) => event.stopPropagation()}
    >
      <div className="flex items-center justify-between">
        <span className="font-medium">AI 重写这一块 · {blockTypeLabels[block.type]}</span>
        <button type="button" className={buttonClass} onMouseDown={noFocus} onClick={onClose}>
          取消
        </button>
      </div>
      {actions.length > 0 && (
        <div className="flex flex-wrap gap-1">
          {actions.map((action) => (
            <button
              key={action.key}
              type="button"
              title={action.hint}
              aria-pressed={action.key === actionKey}
              disabled={running}
              className={`${buttonClass} ${action.key === actionKey ? 'border-accent bg-accent/10 text-accent' : ''}`}
              onMouseDown={noFocus}
              onClick={() => setActionKey(action.key)}
            >
              {action.label}
            </button>
          ))}
        </div>
      )}
      <input
        className="w-full rounded border border-border bg-surface px-2 py-1 outline-none focus:border-accent disabled:opacity-60"
        placeholder="补充要求（可空，比如：别用感叹号）"
        value={extra}
        disabled={running}
        onChange={(event) => setExtra(event.target.value)}
        onKeyDown={onExtraKey}
      />
      <div>
        <div className="mb-0.5 text-ink-muted">原文</div>
        <div className="max-h-24 overflow-auto whitespace-pre-wrap rounded bg-surface-muted px-2 py-1" data-rewrite-original="">
          {original === '' ? '（这一块还是空的，模型只能凭上下文写）' : original}
        </div>
      </div>
      {phase === 'ready' && (
        <div>
          <div className="mb-0.5 text-ink-muted">新版本 · {chosen?.label ?? ''}</div>
          <div className="max-h-32 overflow-auto whitespace-pre-wrap rounded border border-accent/40 px-2 py-1" data-rewrite-result="">
            {result}
          </div>
        </div>
      )}
      {error !== null && (
        <p className="text-red-600" role="alert">
          {error}
        </p>
      )}
      <div className="flex flex-wrap items-center gap-2">
        {running ? (
          <button type="button" className={buttonClass} onMouseDown={noFocus} onClick={stop}>
            停下（已等 {elapsed}s）
          </button>
        ) : (
          <button type="button" className={buttonClass} onMouseDown={noFocus} onClick={start}>
            {mainLabel}
          </button>
        )}
        {phase === 'ready' && (
          <button type="button" className={`${buttonClass} border-accent bg-accent text-accent-ink hover:bg-accent`} onMouseDown={noFocus} onClick={apply}>
            应用这一版
          </button>
        )}
        {phase === 'ready' && <span className="text-ink-muted">应用后 Ctrl+Z 能撤回</span>}
        {phase !== 'ready' && finished === 0 && <span className="text-ink-muted">生成在这里预览，正文不会直接改</span>}
      </div>
    </div>
  );
}
