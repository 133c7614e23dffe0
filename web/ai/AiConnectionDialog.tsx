// "AI 连接": where the user sets up the one chat endpoint every AI feature
// uses. There is no save button: each change is stored as it is made.
import { useState } from 'react';
import { useModalLayer } from '../shell/modal';
import { defaultLlmConfig, maxTokensRange, temperatureRange } from './aiSettings';
import { LabeledField } from './LabeledField';
import { StatusDot } from './StatusDot';
import { useAiConnection, type ResultLine } from './useAiConnection';

export interface AiConnectionDialogProps {
  onClose: () => void;
}

const inputClass =
  'w-full min-w-0 rounded-md border border-border bg-surface-muted px-2 py-1.5 text-[13px] text-ink outline-none focus:border-accent';
const smallButton = 'shrink-0 rounded-md border border-border px-2.5 py-1.5 text-xs hover:bg-surface-muted disabled:cursor-not-allowed disabled:opacity-50';
const accentButton = 'shrink-0 rounded-md bg-accent px-3 py-1.5 text-xs font-medium text-accent-ink hover:opacity-90 disabled:cursor-not-allowed disabled:opacity-50';

export const keyHint =
  'Key 只存在这台电脑的系统凭据库里（和账号登录令牌放在同一个地方），不会上传到任何地方；换 Key 后旧的请手动清。用本机免费模型服务的话，Key 在 ~/.tarnovel/settings.json 的 forwardKey 字段';

/** The temperature a field's text stands for: 0 when it is empty or no number. */
export function temperatureFromField(text: string): number {
  const n = Number(text);
  return text.trim() === '' || !Number.isFinite(n) ? 0 : n;
}

/** The output limit a field's text stands for: 512 when it is empty, zero or no number. */
export function maxTokensFromField(text: string): number {
  const n = Number(text);
  return text.trim() === '' || !Number.isFinite(n) || n === 0 ? 512 : n;
}

function Line({ line, testId }: { line: ResultLine; testId: string }) {
  return (
    <p className={`whitespace-pre-wrap break-words text-xs ${line.ok ? 'text-emerald-600' : 'text-amber-600'}`} data-testid={testId} data-ok={line.ok}>
      {line.text}
    </p>
  );
}

export function AiConnectionDialog({ onClose }: AiConnectionDialogProps) {
  useModalLayer(true, onClose);
  const c = useAiConnection();
  const { settings, patchSettings } = c;
  // The number fields keep what is typed; the stored value is its reading.
  const [temperatureText, setTemperatureText] = useState(() => String(settings.temperature));
  const [maxTokensText, setMaxTokensText] = useState(() => String(settings.maxTokens));
  const seconds = Math.floor(c.elapsed / 1000);

  return (
    <div className="fixed inset-0 z-50 flex items-center justify-center bg-black/40 p-4" data-testid="ai-connection-backdrop">
      <div
        role="dialog"
        aria-modal="true"
        aria-labelledby="ai-connection-heading"
        className="flex max-h-[85vh] w-full max-w-[32rem] flex-col rounded-2xl border border-border bg-surface text-ink shadow-2xl"
        data-testid="ai-connection-dialog"
      >
        <header className="flex items-center justify-between border-b border-border px-5 py-3">
          <h2 id="ai-connection-heading" className="text-sm font-semibold">
            AI 连接
          </h2>
          <button type="button" className={smallButton} onClick={onClose}>
            关闭
          </button>
        </header>
        <div className="flex min-h-0 flex-col gap-4 overflow-y-auto px-5 py-4">
          {c.detected ? (
            <div className="flex flex-col gap-2 rounded-lg border border-emerald-300 bg-emerald-50 p-3 text-emerald-900" data-testid="ai-detected-service">
              <div className="flex items-center justify-between gap-2">
                <StatusDot on label={c.detected.source} />
                <span className="truncate font-mono text-xs">{c.detected.baseUrl}</span>
              </div>
              <p className="text-xs">找到本机已装的服务。填进去后点「测试连接」，会列出端点上真实有的模型，点一下即可选中。</p>
              <div className="flex gap-2">
                <button
                  type="button"
                  className={accentButton}
                  onClick={() => c.detected && patchSettings({ baseUrl: c.detected.baseUrl, apiKey: c.detected.apiKey })}
                >
                  填入地址与 Key
                </button>
                <button type="button" className={smallButton} onClick={() => void c.detectService()}>
                  重新检测
                </button>
              </div>
            </div>
          ) : (
            <button
              type="button"
              className="flex w-full items-center gap-2 rounded-lg border border-dashed border-border px-3 py-2.5 text-left hover:bg-surface-muted"
              onClick={() => void c.detectService()}
            >
              <span className="text-sm font-medium">检测本机已装的免费模型服务</span>
              <span className="min-w-0 flex-1 truncate text-xs text-ink-muted">自动填好地址与 Key，并列出可用模型</span>
              <span className="shrink-0 text-xs text-accent">{c.detectionTried ? '再试一次' : '检测 →'}</span>
            </button>
          )}

          <div className="flex flex-wrap items-center gap-3">
            <StatusDot on={c.hasUrl} label="Base URL" />
            <StatusDot on={c.hasKey} label="API Key" />
            <StatusDot on={c.hasModel} label="模型名" />
            <span className="ml-auto text-xs text-ink-muted">OpenAI 兼容端点</span>
          </div>

          <LabeledField label="Base URL" hint="OpenAI 兼容地址，Vel会自己补 /chat/completions。默认指向你本机的代理服务">
            <input
              aria-label="Base URL"
              className={inputClass}
              value={settings.baseUrl}
              placeholder={defaultLlmConfig.baseUrl}
              spellCheck={false}
              onChange={(e) => patchSettings({ baseUrl: e.target.value })}
            />
          </LabeledField>

          <LabeledField label="API Key" hint={keyHint}>
            <div className="flex gap-2">
              <input
                aria-label="API Key"
                className={inputClass}
                type={c.keyShown ? 'text' : 'password'}
                autoComplete="off"
                value={settings.apiKey}
                placeholder="粘贴你的 Key"
                spellCheck={false}
                onChange={(e) => patchSettings({ apiKey: e.target.value })}
              />
              <button type="button" className={smallButton} onClick={() => c.setKeyShown((shown) => !shown)}>
                {c.keyShown ? '隐藏' : '查看'}
              </button>
              <button type="button" className={smallButton} onClick={c.clearKey}>
                清空
              </button>
            </div>
            {c.keyPending && (
              <span className="text-[11px] text-amber-600" data-testid="ai-key-pending">
                系统凭据库这次没收下 Key：本次运行照常能用，下次改动设置时会再存一次。
              </span>
            )}
          </LabeledField>

          <LabeledField
            label="模型名"
            hint="点「测试连接」会把端点上可用的模型列出来，点一下即可填入。⚠️ 模型名填错时端点会回 404 —— 那不是 Key 错了。"
          >
            <div className="flex gap-2">
              <input
                aria-label="模型名"
                className={inputClass}
                value={settings.model}
                placeholder={defaultLlmConfig.model}
                spellCheck={false}
                onChange={(e) => patchSettings({ model: e.target.value })}
              />
              <button type="button" className={accentButton} disabled={c.testing || !c.hasUrl} onClick={() => void c.testConnection()}>
                {c.testing ? '连接中…' : '测试连接'}
              </button>
            </div>
          </LabeledField>

          {c.status && <Line line={c.status} testId="ai-connection-status" />}

          {c.models && c.models.length > 0 && (
            <div className="flex flex-wrap gap-1.5" data-testid="ai-model-list">
              {c.models.map((id) => {
                const picked = id === settings.model;
                return (
                  <button
                    key={id}
                    type="button"
                    aria-pressed={picked}
                    className={`rounded-md border px-2 py-0.5 font-mono text-[11px] ${picked ? 'border-accent bg-accent text-accent-ink' : 'border-border hover:bg-surface-muted'}`}
                    onClick={() => patchSettings({ model: id })}
                  >
                    {id}
                  </button>
                );
              })}
            </div>
          )}

          <div className="grid grid-cols-2 gap-3">
            <LabeledField label="温度" hint="0 严谨，2 放飞">
              <input
                aria-label="温度"
                className={inputClass}
                type="number"
                min={temperatureRange.min}
                max={temperatureRange.max}
                step={0.1}
                value={temperatureText}
                onChange={(e) => {
                  setTemperatureText(e.target.value);
                  patchSettings({ temperature: temperatureFromField(e.target.value) });
                }}
              />
            </LabeledField>
            <LabeledField label="最大输出" hint="token 数，别超过端点上限">
              <input
                aria-label="最大输出"
                className={inputClass}
                type="number"
                min={maxTokensRange.min}
                max={maxTokensRange.max}
                value={maxTokensText}
                onChange={(e) => {
                  setMaxTokensText(e.target.value);
                  patchSettings({ maxTokens: maxTokensFromField(e.target.value) });
                }}
              />
            </LabeledField>
          </div>

          <div className="flex flex-col gap-2 rounded-lg border border-border bg-surface-muted p-3" data-testid="ai-test-chat">
            <div className="flex items-center justify-between gap-2">
              <span className="text-xs">发一句「你好」试试</span>
              <button type="button" className={accentButton} disabled={c.chatting || !c.hasUrl || !c.hasKey} onClick={() => void c.sendTestChat()}>
                {c.chatting ? `等待中 ${seconds}s` : '发送'}
              </button>
            </div>
            {c.chatting && (
              <p className="whitespace-pre-wrap break-words text-xs text-emerald-600" data-testid="ai-test-chat-live">
                {c.streamed !== '' ? c.streamed : `已等待 ${seconds}s，首字可能较慢…`}
              </p>
            )}
            {!c.chatting && c.chatResult && <Line line={c.chatResult} testId="ai-test-chat-result" />}
            {!c.hasKey && <p className="text-xs text-amber-600">还没填 Key，发不了。在「API 接入」页点「查看密钥 → 复制」粘到上面即可。</p>}
          </div>

          <p className="text-[11px] leading-relaxed text-ink-muted">
            端点由你自己选：本机代理、Ollama、DeepSeek 官方或其他 OpenAI 兼容服务都行。 Vel不内置任何云 API，也不替你保管 Key。
          </p>
        </div>
      </div>
    </div>
  );
}
