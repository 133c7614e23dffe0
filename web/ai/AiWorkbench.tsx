// The assistant mode's page: a start page, not a chat. Three ways to start,
// the environment check of the local image pipeline, its newest outputs, the
// recent documents and the way to publishing. It keeps nothing: every time it
// is shown it starts empty and checks again, drawing at once and filling in
// as the answers arrive.
import { useEffect, useRef, useState } from 'react';
import type { RecentFile } from '../shell/recentFiles';
import { formatVersionTime } from '../writing/versions';
import { formatByteSize } from './byteSize';
import { hostEnvironment, readinessText, runEnvironmentCheck, type EnvironmentServices } from './environmentCheck';
import type { DetectResult, FileEntry } from './pipelineRecords';
import { pythonMarkText } from './runGate';
import { StatusDot } from './StatusDot';
import { WorkbenchCard } from './WorkbenchCard';

export interface AiWorkbenchProps {
  recent: readonly RecentFile[];
  detailReady: boolean;
  onOpenDoc: () => void;
  onOpenPublish: () => void;
  onOpenAiPanel: () => void;
  onOpenDetail: () => void;
  onOpenOutput: (path: string, name: string) => void;
  onOpenRecent: (path: string) => void;
  /** The host's pipeline commands; replaced only by tests. */
  services?: EnvironmentServices;
}

export const outputsShown = 8;
export const recentShown = 6;
export const pipelineNote =
  '出图依赖本机 ComfyUI + Ollama + 显卡，多数机器上没有 —— 这是正常状态。 写稿、排版、导出不依赖它们，缺环境不影响主流程。';
export const nextText =
  '排版分发走「推文」模式：画布区块拖拽 + 22 平台一键复制（复制 HTML 直接粘进公众号 / 知乎 / 掘金编辑器）。 生成链接在导出菜单里，二维码在文档模式工具条「码」。';

const sectionClass = 'flex flex-col gap-3 rounded-xl border border-border bg-surface p-4';
const smallButton = 'shrink-0 rounded-md border border-border px-2.5 py-1 text-xs hover:bg-surface-muted';

export function AiWorkbench(props: AiWorkbenchProps) {
  const services = props.services ?? hostEnvironment;
  const [health, setHealth] = useState<DetectResult | null>(null);
  const [failed, setFailed] = useState(false);
  const [failure, setFailure] = useState('');
  const [outputs, setOutputs] = useState<FileEntry[]>([]);
  // Answers that arrive after the page went are dropped with it.
  const shown = useRef(true);

  const check = () => {
    void runEnvironmentCheck(
      {
        setHealth: (h) => shown.current && setHealth(h),
        setFailed: (f, reason) => {
          if (!shown.current) return;
          setFailed(f);
          setFailure(reason);
        },
        setOutputs: (o) => shown.current && setOutputs(o),
      },
      services,
    );
  };

  useEffect(() => {
    shown.current = true;
    check();
    return () => {
      shown.current = false;
    };
    // Once per showing of the page.
  }, []);

  const readiness = readinessText(health, failed);
  const pipelineReady = health?.ready === true;
  const pythonMark = pythonMarkText(health, '');
  const pythonLabel = pythonMark !== '' ? `Python ${pythonMark}` : 'Python';

  return (
    <div className="min-h-0 flex-1 overflow-auto" data-testid="ai-workbench">
      <div className="mx-auto flex max-w-[64rem] flex-col gap-6 p-6">
        <header className="flex flex-col gap-1">
          <h1 className="text-lg font-semibold">AI 工作台</h1>
          <p className="text-sm text-ink-muted">从想法到成稿：写稿、配图、招募贴，都从这一页开始。顶栏可随时切「文档」手写稿、「推文」排版。</p>
        </header>

        <div className="grid grid-cols-1 gap-4 md:grid-cols-3">
          <WorkbenchCard
            title="一句话出稿"
            summary="说一句要卖什么，AI 直接给出标题 / 价格 / 描述 / 卖点，拆成可单独改的区块落进推文编辑区。"
            badge={props.detailReady ? '可跑' : '待配置 AI'}
            badgeTone={props.detailReady ? 'ready' : 'pending'}
            actionLabel="一句话生成"
            onAction={props.onOpenDetail}
            hint={
              props.detailReady
                ? 'AI 通道已就绪。生成过程中顶栏有任务条，看得到进度。'
                : '还没填 AI 通道 Key。点右上角「AI」配置一次（免费端点也行），之后就能一直用。'
            }
          />
          <WorkbenchCard
            title="配图与长图"
            summary="给文章配图：电商详情长图、研学报名长图，一句话出一张成品图。"
            badge={pipelineReady ? '可跑' : '缺环境'}
            badgeTone={pipelineReady ? 'ready' : 'pending'}
            actionLabel="打开发图流水线"
            onAction={props.onOpenAiPanel}
            hint={`当前状态：${readiness}。环境不具备时面板会直说缺什么。`}
          />
          <WorkbenchCard
            title="手写与排版"
            summary="干净的 Markdown 编辑器写稿，写完切「推文」用自由画布排版，22 个平台一键粘贴。"
            badge="写作 + 排版"
            badgeTone="ready"
            actionLabel="打开文档写稿"
            onAction={props.onOpenDoc}
            hint="大纲、查找替换、版本历史、导入导出都在手边。"
          />
        </div>

        <div className="grid grid-cols-1 gap-4 md:grid-cols-2">
          <section className={sectionClass} data-testid="workbench-environment">
            <div className="flex items-center justify-between">
              <h2 className="text-sm font-semibold">环境体检</h2>
              <button type="button" className={smallButton} onClick={check}>
                重新体检
              </button>
            </div>
            <p className="text-sm" title={failed && failure !== '' ? failure : undefined} data-testid="workbench-readiness">
              {readiness}
            </p>
            <div className="flex flex-wrap gap-3">
              <StatusDot on={health !== null && health.python !== ''} label={pythonLabel} />
              <StatusDot on={health?.pipeline === true} label="出图目录" />
              <StatusDot on={health?.comfy === true} label="ComfyUI" />
              <StatusDot on={health?.ollama === true} label="Ollama" />
            </div>
            <p className="text-xs text-ink-muted">{pipelineNote}</p>
          </section>

          <section className={sectionClass}>
            <h2 className="text-sm font-semibold">我的产出</h2>
            {outputs.length === 0 ? (
              <p className="text-xs text-ink-muted">还没有出图产物。</p>
            ) : (
              <ul className="flex flex-col gap-1.5" data-testid="workbench-outputs">
                {outputs.slice(0, outputsShown).map((entry) => (
                  <li key={entry.path} className="flex items-center gap-2 text-xs" data-path={entry.path}>
                    <span className="min-w-0 flex-1 truncate" title={entry.path}>
                      {entry.name}
                    </span>
                    <span className="shrink-0 text-ink-muted">{`${formatVersionTime(entry.modified * 1000)} · ${formatByteSize(entry.size)}`}</span>
                    <button type="button" className={smallButton} onClick={() => props.onOpenOutput(entry.path, entry.name)}>
                      插入文档
                    </button>
                  </li>
                ))}
              </ul>
            )}
            <hr className="border-border" />
            <h2 className="text-sm font-semibold">最近的文档</h2>
            {props.recent.length === 0 ? (
              <p className="text-xs text-ink-muted">还没有打开过文档。</p>
            ) : (
              <ul className="flex flex-col gap-1" data-testid="workbench-recent">
                {props.recent.slice(0, recentShown).map((file) => (
                  <li key={file.path}>
                    <button
                      type="button"
                      className="flex w-full items-center gap-2 rounded-md px-2 py-1 text-left text-xs hover:bg-surface-muted"
                      onClick={() => props.onOpenRecent(file.path)}
                      title={file.path}
                    >
                      <span className="min-w-0 flex-1 truncate">{file.name}</span>
                      <span className="shrink-0 text-ink-muted">{formatVersionTime(file.lastOpenedAt)}</span>
                    </button>
                  </li>
                ))}
              </ul>
            )}
          </section>
        </div>

        <section className="flex flex-col items-start gap-2 rounded-xl bg-surface-muted p-4">
          <h2 className="text-sm font-semibold">接下来</h2>
          <p className="text-xs text-ink-muted">{nextText}</p>
          <button type="button" className="rounded-md bg-accent px-3 py-1.5 text-xs font-medium text-accent-ink hover:opacity-90" onClick={props.onOpenPublish}>
            去推文排版
          </button>
        </section>
      </div>
    </div>
  );
}
