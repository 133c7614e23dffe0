// The AI tools' wiring: the one-sentence product detail (its loader and its
// generator, held for the whole run: a generation may end long after its
// dialog closed), the workbench page, the task strip and the AI dialogs.
import { useLlmKeyPresent } from '../ai/llmKey';
import { TaskBar } from '../ai/TaskBar';
import { useDetailGenerator } from '../ai/useDetailGenerator';
import { useProductDetailLoader } from '../publish/detail';
import type { AppFrameProps } from './AppFrame';
import { lazyView } from './lazyView';
import type { CanvasOperations } from './canvasOperations';
import type { ContentOperations } from './contentOperations';
import type { DocumentFlow } from './documentFlow';
import type { ShellCore } from './shellCore';

// The workbench page and the AI dialogs load when first shown.
const AiWorkbench = lazyView(() => import('../ai/AiWorkbench').then((m) => m.AiWorkbench));
const DetailDialog = lazyView(() => import('../ai/DetailDialog').then((m) => m.DetailDialog), { overlay: true });
const AiImagePanel = lazyView(() => import('../ai/AiImagePanel').then((m) => m.AiImagePanel), { overlay: true });
const AiConnectionDialog = lazyView(() => import('../ai/AiConnectionDialog').then((m) => m.AiConnectionDialog), { overlay: true });

const reuseNote = '来自生成历史：没有重新调 AI，价格与描述可能已经过时';
const backFromAiSettings = 'AI 配置页已关闭。回去点「生成并载入」就行，句子给你留着了。';

export function useAiWiring(core: ShellCore, replaceDocument: (text: string) => void) {
  const { state, overlays, tasks } = core;
  // Read from the secret store after the first screen: the workbench's badge follows it.
  const chatKeyPresent = useLlmKeyPresent();
  const detail = useProductDetailLoader({
    doc: state.doc,
    fileName: core.derived.fileName,
    filePath: state.filePath,
    commitDoc: core.edits.commitDoc,
    replaceDocument,
    setShellMode: core.setShellMode,
    setVersions: state.setVersions,
    aiPanelOpen: overlays.aiPanelOpen,
    setAiPanelOpen: overlays.setAiPanelOpen,
    setCanvasSelectedId: state.setCanvasSelectedId,
    setStatus: core.statusLine.setStatus,
  });
  // One generator for the whole run, on the one task list.
  const generator = useDetailGenerator({
    tasks,
    onReady: detail.handleDetailReady,
    onRecord: detail.recordDetail,
    onDone: () => detail.setDetailOpen(false),
  });
  return { chatKeyPresent, detail, generator };
}

export type AiWiring = ReturnType<typeof useAiWiring>;

// What the AI views call of the concerns wired after them.
interface AiViewsInput {
  flow: Pick<DocumentFlow, 'openRecentFile'>;
  content: Pick<ContentOperations, 'appendOutputImage' | 'insertImage'>;
  canvasOperations: Pick<CanvasOperations, 'placeImageOnCanvas' | 'placeOutputOnCanvas'>;
}

/** The switcher's AI buttons, the workbench page, the task strip and the AI dialogs. */
export function aiViews(core: ShellCore, ai: AiWiring, { flow, content, canvasOperations }: AiViewsInput) {
  const { overlays, tasks, state, setShellMode } = core;
  const { setStatus } = core.statusLine;
  const { detail, generator } = ai;
  return {
    detailOpen: detail.detailOpen,
    onOpenDetail: () => detail.setDetailOpen(true),
    llmPanelOpen: overlays.llmPanelOpen,
    onOpenLlm: () => overlays.setLlmPanelOpen(true),
    assistant: (
      <AiWorkbench
        recent={state.recent}
        detailReady={ai.chatKeyPresent}
        onOpenDoc={() => setShellMode('writing')}
        onOpenPublish={() => setShellMode('publish')}
        onOpenAiPanel={() => overlays.setAiPanelOpen(true)}
        onOpenDetail={() => detail.setDetailOpen(true)}
        onOpenOutput={content.appendOutputImage}
        onOpenRecent={(path) => void flow.openRecentFile(path)}
      />
    ),
    taskBar: (
      <TaskBar
        tasks={tasks.list}
        onCancel={(id) => (id === generator.task?.id ? generator.cancel() : tasks.finish(id, 'canceled', '已取消'))}
        onRemove={tasks.remove}
        onClearFinished={tasks.clearFinished}
      />
    ),
    aiDialogs: (
      <>
        {detail.detailOpen && (
          <DetailDialog
            onClose={() => detail.setDetailOpen(false)}
            task={generator.task}
            onRun={generator.run}
            onCancel={generator.cancel}
            draft={detail.detailDraft}
            onDraftChange={detail.setDetailDraft}
            onConfigureAi={() => {
              detail.setDetailOpen(false);
              detail.setLlmFromDetail(true);
              overlays.setLlmPanelOpen(true);
            }}
            history={detail.detailHistory}
            onUseHistory={(entry) => {
              detail.setDetailOpen(false);
              detail.recordDetail(entry.sentence, entry.detail);
              detail.handleDetailReady(entry.detail, reuseNote);
            }}
          />
        )}
        {overlays.aiPanelOpen && (
          <AiImagePanel
            // One opening, one purpose: a new purpose is a new opening.
            key={detail.detailBrief ?? ''}
            onClose={detail.closeAiPanel}
            onInsertImage={content.insertImage}
            // Opened for a product detail's picture: its outputs go into the detail, not onto the canvas.
            initialBrief={detail.detailBrief ?? undefined}
            onUseAsProductImage={detail.detailBrief !== null ? detail.handleUseAsProductImage : undefined}
            onPlaceOnCanvas={detail.detailBrief === null ? canvasOperations.placeImageOnCanvas : undefined}
            onPreviewOnCanvas={detail.detailBrief === null ? canvasOperations.placeOutputOnCanvas : undefined}
            onTaskStart={tasks.start}
            onTaskProgress={(id, patch) => {
              if (id !== null) tasks.patch(id, patch);
            }}
            onTaskFinish={tasks.finish}
          />
        )}
        {overlays.llmPanelOpen && (
          <AiConnectionDialog
            onClose={() => {
              overlays.setLlmPanelOpen(false);
              // Opened from the detail dialog: back there, the sentence kept.
              if (detail.llmFromDetail) {
                detail.setLlmFromDetail(false);
                detail.setDetailOpen(true);
                setStatus(backFromAiSettings);
              }
            }}
          />
        )}
      </>
    ),
  } satisfies Partial<AppFrameProps> & { aiDialogs: unknown };
}
