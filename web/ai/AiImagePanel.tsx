// "AI 出图": the dialog through which the user drives the local image
// pipeline: whether this machine can make images, the pipeline's folder and
// Python, runs from one sentence or from a job, their live progress, and the
// outputs handed to the document, the canvas or a product detail's image.
import { useModalLayer } from '../shell/modal';
import { LabeledField } from './LabeledField';
import { longImageTypes, type LongImageType } from './panelRuns';
import type { FileEntry, RunGate } from './pipelineRecords';
import { PipelineProgress } from './PipelineProgress';
import { pythonMarkText, readinessLabel } from './runGate';
import { StatusDot } from './StatusDot';
import { panelTabs, useAiImagePanel, type AiImagePanelProps, type AiImagePanelState } from './useAiImagePanel';
import { hostAdapter } from '../host/hostAdapter';

export type { AiImagePanelProps } from './useAiImagePanel';

const inputClass =
  'w-full min-w-0 rounded-md border border-border bg-surface-muted px-2 py-1.5 text-[13px] text-ink outline-none focus:border-accent';
const smallButton =
  'shrink-0 rounded-md border border-border px-2.5 py-1.5 text-xs hover:bg-surface-muted disabled:cursor-not-allowed disabled:opacity-50';
const textButton = 'shrink-0 rounded px-2 py-1 text-xs text-ink-muted hover:bg-surface-muted hover:text-ink disabled:cursor-not-allowed disabled:opacity-50';
const accentButton =
  'shrink-0 rounded-md bg-accent px-3 py-1.5 text-xs font-medium text-accent-ink hover:opacity-90 disabled:cursor-not-allowed disabled:opacity-50';

function GateNotice({ gate, onFix, testId }: { gate: RunGate; onFix: (gate: RunGate) => void; testId: string }) {
  if (gate.canRun) return null;
  return (
    <div className="flex items-start gap-2 rounded-md border border-amber-300 bg-amber-50 px-3 py-2 text-xs text-amber-900" data-testid={testId}>
      <span className="min-w-0 flex-1 leading-relaxed">{gate.reason}</span>
      {gate.fix && gate.fixLabel && (
        <button type="button" className="shrink-0 rounded border border-amber-400 bg-white/60 px-2 py-0.5 hover:bg-white" onClick={() => onFix(gate)}>
          {gate.fixLabel}
        </button>
      )}
    </div>
  );
}

function Readiness({ p }: { p: AiImagePanelState }) {
  const { env } = p;
  return (
    <div className="flex flex-col gap-1.5" data-testid="ai-image-readiness">
      <div className="flex flex-wrap gap-x-4 gap-y-1">
        <StatusDot on={!!env && env.python !== ''} label={`Python ${pythonMarkText(env, '未找到')}`} />
        <StatusDot on={!!env?.pipeline} label="流水线" />
        <StatusDot on={!!env?.comfy} label="ComfyUI" />
        <StatusDot on={!!env?.ollama} label="Ollama" />
      </div>
      <p className="text-[11px] leading-relaxed text-ink-muted" data-testid="ai-image-hint">
        {env ? env.hint : '正在体检…'}
      </p>
    </div>
  );
}

function Settings({ p }: { p: AiImagePanelState }) {
  const { config, autoRoot } = p;
  return (
    <div className="grid grid-cols-1 gap-3 sm:grid-cols-2">
      <LabeledField label="出图工程目录" hint="出图代码所在目录（含 pipeline.py），不是图片导出目录">
        <div className="flex gap-2">
          <input
            className={inputClass}
            aria-label="出图工程目录"
            value={config.pipelineRoot}
            placeholder={autoRoot !== '' ? `留空 = ${autoRoot}` : '未设置'}
            onChange={(e) => p.setFolder(e.target.value)}
            onBlur={p.checkNow}
          />
          <button type="button" className={smallButton} onClick={p.pickPipelineRoot}>
            选择
          </button>
        </div>
        {autoRoot !== '' && config.pipelineRoot.trim() === '' && (
          <div className="flex min-w-0 items-center gap-1 text-[11px] text-ink-muted" data-testid="ai-image-builtin">
            <span className="min-w-0 truncate" title={autoRoot}>
              内置：{autoRoot}
            </span>
            <button type="button" className="shrink-0 text-accent hover:underline" onClick={p.revealAutoRoot}>
              打开
            </button>
          </div>
        )}
      </LabeledField>
      <LabeledField label="Python（留空自动探测）">
        <input
          className={inputClass}
          aria-label="Python（留空自动探测）"
          value={config.python}
          placeholder="python"
          onChange={(e) => p.setPython(e.target.value)}
          onBlur={p.checkNow}
        />
      </LabeledField>
    </div>
  );
}

function AutoTab({ p, onFix }: { p: AiImagePanelState; onFix: (gate: RunGate) => void }) {
  return (
    <div className="flex flex-col gap-3">
      <LabeledField label="一句话描述" hint="例：手工羊奶皂，100g 一块卖 39，适合干皮敏感肌">
        <textarea
          className={`${inputClass} h-20 resize-none`}
          aria-label="一句话描述"
          value={p.brief}
          onChange={(e) => p.setBrief(e.target.value)}
        />
      </LabeledField>
      <div className="grid grid-cols-3 gap-3">
        <LabeledField label="品牌名">
          <input className={inputClass} aria-label="品牌名" value={p.brand} onChange={(e) => p.setBrand(e.target.value)} />
        </LabeledField>
        <LabeledField label="类型">
          <select className={inputClass} aria-label="类型" value={p.type} onChange={(e) => p.setType(e.target.value as LongImageType)}>
            {longImageTypes.map((t) => (
              <option key={t.id} value={t.id}>
                {t.label}
              </option>
            ))}
          </select>
        </LabeledField>
        <LabeledField label="出图">
          <label className="flex items-center gap-1.5 py-1.5 text-xs">
            <input type="checkbox" checked={p.renderAfter} onChange={(e) => p.setRenderAfter(e.target.checked)} />
            生成后直接渲染
          </label>
        </LabeledField>
      </div>
      <GateNotice gate={p.autoGate} onFix={onFix} testId="ai-image-auto-gate" />
      <div>
        <button type="button" className={accentButton} disabled={!p.autoGate.canRun} onClick={p.runAuto}>
          {p.busy ? '运行中…' : '生成'}
        </button>
      </div>
    </div>
  );
}

function RenderTab({ p, onFix }: { p: AiImagePanelState; onFix: (gate: RunGate) => void }) {
  const noJob = p.selectedJob === '';
  return (
    <div className="flex flex-col gap-3">
      <LabeledField label="任务（jobs 目录）">
        <div className="flex gap-2">
          <select className={inputClass} aria-label="任务（jobs 目录）" value={p.selectedJob} onChange={(e) => p.setSelectedJob(e.target.value)}>
            <option value="">{p.jobList.length > 0 ? '选择一个任务' : '还没有任务（先跑一句话出图）'}</option>
            {p.jobList.map((job) => (
              <option key={job.rel} value={job.rel}>
                {job.title !== '' ? job.title : job.name}
              </option>
            ))}
          </select>
          <button type="button" className={smallButton} onClick={p.refreshLists}>
            刷新
          </button>
        </div>
      </LabeledField>
      <GateNotice gate={p.renderGate} onFix={onFix} testId="ai-image-render-gate" />
      <div className="flex flex-wrap gap-2">
        <button type="button" className={accentButton} disabled={!p.renderGate.canRun || noJob} onClick={() => p.runRender('detail')}>
          渲染电商详情
        </button>
        <button type="button" className={accentButton} disabled={!p.renderGate.canRun || noJob} onClick={() => p.runRender('study')}>
          渲染研学报名
        </button>
        <button type="button" className={smallButton} disabled={!p.renderGate.canRun} onClick={p.runStatus}>
          跑一次体检
        </button>
      </div>
    </div>
  );
}

function OutputCard({ entry, props, onInsert }: { entry: FileEntry; props: AiImagePanelProps; onInsert: (path: string) => void }) {
  const { onPlaceOnCanvas, onUseAsProductImage } = props;
  return (
    <li className="flex min-w-0 flex-col gap-1.5 rounded-lg border border-border p-2" data-testid="ai-image-output" data-path={entry.path}>
      <img src={hostAdapter.resolveAsset(entry.path)} alt={entry.name} className="h-24 w-full rounded object-cover" loading="lazy" />
      <span className="truncate text-[11px]" title={entry.name}>
        {entry.name}
      </span>
      <div className="flex flex-wrap gap-1">
        <button type="button" className={smallButton} onClick={() => onInsert(entry.path)}>
          插入正文
        </button>
        {onPlaceOnCanvas && (
          <button type="button" className={smallButton} title="落一个图片模块到画布视口中心，并切到推文模式" onClick={() => onPlaceOnCanvas(entry.path)}>
            放到画布
          </button>
        )}
        {onUseAsProductImage && (
          <button
            type="button"
            className={smallButton}
            title="直接填进那句生成落下来的空商品图区块（不新增图片模块）"
            onClick={() => onUseAsProductImage(entry.path)}
          >
            用作商品图
          </button>
        )}
      </div>
    </li>
  );
}

function OutputsTab({ p, props }: { p: AiImagePanelState; props: AiImagePanelProps }) {
  return (
    <div className="flex flex-col gap-3">
      <div className="flex items-center justify-between text-xs">
        <span data-testid="ai-image-output-count">{p.outputList.length} 个产物</span>
        <button type="button" className={smallButton} onClick={p.refreshLists}>
          刷新
        </button>
      </div>
      {p.outputNotice !== '' && (
        <p className="rounded-md border border-border px-2 py-1 text-xs text-ink" role="status" data-testid="ai-image-output-notice">
          {p.outputNotice}
        </p>
      )}
      {p.outputList.length === 0 ? (
        <p className="text-xs text-ink-muted">还没有产物。先在「一句话出图」里生成。</p>
      ) : (
        <ul className="grid grid-cols-3 gap-2">
          {p.outputList.map((entry) => (
            <OutputCard key={entry.path} entry={entry} props={props} onInsert={p.insertOutput} />
          ))}
        </ul>
      )}
    </div>
  );
}

export function AiImagePanel(props: AiImagePanelProps) {
  useModalLayer(true, props.onClose);
  const p = useAiImagePanel(props);
  const onFix = (gate: RunGate) => gate.fix && p.applyFix(gate.fix);
  const showLog = p.busy || p.log.length > 0;
  // Unset while running; after a failed run the card is told so, otherwise it reads the markers.
  const failed = !p.busy && p.lastOk === false ? true : undefined;

  return (
    <div className="fixed inset-0 z-50 flex items-center justify-center bg-black/40 p-6" data-testid="ai-image-backdrop">
      <div
        role="dialog"
        aria-modal="true"
        aria-labelledby="ai-image-heading"
        className="flex max-h-full w-full max-w-[48rem] flex-col rounded-2xl border border-border bg-surface text-ink shadow-2xl"
        data-testid="ai-image-panel"
      >
        <header className="flex items-center gap-2 border-b border-border px-5 py-3">
          <h2 id="ai-image-heading" className="text-sm font-semibold">
            AI 出图
          </h2>
          <span className="text-xs text-ink-muted" data-testid="ai-image-readiness-label">
            {readinessLabel(p.env)}
          </span>
          <div className="ml-auto flex gap-1">
            <button type="button" className={textButton} disabled={p.busy} onClick={p.checkNow}>
              重新体检
            </button>
            <button type="button" className={textButton} onClick={props.onClose}>
              关闭
            </button>
          </div>
        </header>
        <div className="flex flex-col gap-3 border-b border-border px-5 py-3">
          <Readiness p={p} />
          <Settings p={p} />
        </div>
        <div className="flex gap-1 border-b border-border px-5 pt-2" role="tablist">
          {panelTabs.map((t) => (
            <button
              key={t.id}
              type="button"
              role="tab"
              aria-selected={p.tab === t.id}
              className={`rounded-t-md px-3 py-1.5 text-xs ${p.tab === t.id ? 'bg-accent font-medium text-accent-ink' : 'text-ink-muted hover:bg-surface-muted'}`}
              onClick={() => p.setTab(t.id)}
            >
              {t.label}
            </button>
          ))}
        </div>
        <div className="flex min-h-0 flex-col gap-3 overflow-y-auto px-5 py-4">
          {p.tab === 'auto' && <AutoTab p={p} onFix={onFix} />}
          {p.tab === 'render' && <RenderTab p={p} onFix={onFix} />}
          {p.tab === 'outputs' && <OutputsTab p={p} props={props} />}
          {showLog && (
            <div className="flex flex-col gap-2" data-testid="ai-image-log-area">
              <PipelineProgress
                log={p.log}
                running={p.busy}
                failed={failed}
                elapsedMs={p.elapsedMs}
                onPreviewArtifact={p.previewArtifact}
              />
              {p.outputText !== '' && (
                <details className="text-xs">
                  <summary className="cursor-pointer text-ink-muted">完整输出</summary>
                  <pre className="mt-1 max-h-[10rem] overflow-auto whitespace-pre-wrap break-all rounded bg-surface-muted p-2 font-mono text-[11px]" data-testid="ai-image-output-text">
                    {p.outputText}
                  </pre>
                </details>
              )}
            </div>
          )}
        </div>
      </div>
    </div>
  );
}
