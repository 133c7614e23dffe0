// The page the root component draws: the bars in their order, the main area
// of the shell mode, and the overlays by stacking level (palette 100, close
// prompt 70, alert bar 60, update banner 59, dialogs 50). Components of the
// editor, preview, canvas and AI services mount into their places here as
// they arrive; until then those places stay empty. A long document's first
// frame draws the text in its place and only the boxes of the bars around
// it: their buttons and texts come a frame later, so the style, layout and
// paint of the frame the writer waits for are the editor's.
import type { ReactNode } from 'react';
import { statusBarClass } from '../writing/status/StatusBar';
import { ToolbarStandIn } from '../writing/toolbar/Toolbar';
import type { CanvasPanels, CanvasRequests } from './canvasRequests';
import { DraftBanner, stripClass, WaitingDraftsBanner, type WaitingDraftsBannerProps } from './DraftBanner';
import { AlertBar, StatusLine } from './status';
import { ModeSwitcher, modeSwitcherClass, type ShellMode, type ViewMode } from './shellMode';
import { Splitter } from './Splitter';
import { UpdateBanner } from '../services/update/updateBanner';

export interface AppFrameProps {
  shellMode: ShellMode;
  onSelectMode: (mode: ShellMode) => void;
  focusMode: boolean;
  onLeaveFocus: () => void;
  overlayOpen: boolean;
  paletteOpen: boolean;

  detailOpen: boolean;
  onOpenDetail: () => void;
  llmPanelOpen: boolean;
  onOpenLlm: () => void;
  /** The assistant mode's page (the AI workbench). */
  assistant?: ReactNode;

  draftRestored: boolean;
  onDismissDraft: () => void;
  /** Starts a new empty document; absent until the document flow can do it. */
  onDiscardDraft?: () => void;
  /** Drafts that wait in storage beside the open document. */
  waitingDrafts?: WaitingDraftsBannerProps;

  alertText: string | null;
  onCloseAlert: () => void;
  /** The status line, shown by the status bar of the writing and publish modes. */
  status: string | null;
  /** The status bar of the writing and publish modes; without it a bare status line. */
  statusBar?: ReactNode;

  /** The version an update offers, or null. */
  pendingUpdate: string | null;
  updating: boolean;
  onInstallUpdate: () => void;
  onDismissUpdate: () => void;

  /** The AI task strip: in every mode, focus mode included, below the switcher. */
  taskBar?: ReactNode;
  /** The writing toolbar, shown in the writing mode unless in focus mode. */
  toolbar?: ReactNode;
  writing: WritingAreaProps;
  publish: PublishAreaProps;
  /** The publish rail's bar, above the publish area while the shell mode is publish. */
  publishBar?: ReactNode;
  /** Mounted after everything else: the dialogs and prompts of later layers. */
  extras?: ReactNode;
  /** The bars stand as empty boxes of their size (a long document's first frame). */
  barsHeld?: boolean;
}

// A bar's box, holding its place until the bar is drawn.
const StandIn = ({ className }: { className: string }) => <div className={className} aria-hidden="true" />;

export function AppFrame(props: AppFrameProps) {
  const { shellMode, focusMode } = props;
  // A draft strip at the top of the window: in focus mode nothing may float over its buttons.
  const waitingShown = Boolean(props.waitingDrafts && props.waitingDrafts.drafts.length > 0);
  const stripShown = props.draftRestored || waitingShown;
  const held = props.barsHeld === true;
  return (
    <div
      className="relative flex h-full flex-col bg-surface text-ink"
      data-testid="app-root"
      data-shell-mode={shellMode}
      data-focus-mode={focusMode ? 'on' : 'off'}
      data-overlay-open={props.overlayOpen ? 'true' : 'false'}
      data-palette-open={props.paletteOpen ? 'true' : 'false'}
    >
      {!focusMode && held && <StandIn className={modeSwitcherClass} />}
      {!focusMode && !held && (
        <ModeSwitcher
          shellMode={shellMode}
          onSelect={props.onSelectMode}
          detailOpen={props.detailOpen}
          onOpenDetail={props.onOpenDetail}
          llmPanelOpen={props.llmPanelOpen}
          onOpenLlm={props.onOpenLlm}
        />
      )}
      {props.taskBar}
      {shellMode === 'writing' && !focusMode && (held && props.toolbar ? <ToolbarStandIn /> : props.toolbar)}
      {focusMode && stripShown && <FocusExit onLeave={props.onLeaveFocus} inRow />}
      {held && props.draftRestored && <StandIn className={stripClass} />}
      {held && waitingShown && <StandIn className={stripClass} />}
      {!held && props.draftRestored && <DraftBanner onDismiss={props.onDismissDraft} onDiscard={props.onDiscardDraft} />}
      {!held && props.waitingDrafts && <WaitingDraftsBanner {...props.waitingDrafts} />}
      {shellMode === 'assistant' && <AssistantArea>{props.assistant}</AssistantArea>}
      {shellMode === 'publish' && props.publishBar}
      {shellMode === 'publish' && <PublishArea {...props.publish} />}
      {shellMode === 'writing' && <WritingArea {...props.writing} focusMode={focusMode} />}
      {shellMode !== 'assistant' && !focusMode && (held && props.statusBar ? <StandIn className={statusBarClass} /> : (props.statusBar ?? <StatusLine status={props.status} />))}
      <AlertBar text={props.alertText} onClose={props.onCloseAlert} />
      {props.pendingUpdate !== null && (
        <UpdateBanner version={props.pendingUpdate} updating={props.updating} onInstall={props.onInstallUpdate} onDismiss={props.onDismissUpdate} />
      )}
      {focusMode && !stripShown && <FocusExit onLeave={props.onLeaveFocus} />}
      {props.extras}
    </div>
  );
}

// Focus mode hides the switcher and the toolbar that turned it on, so it
// carries its own way out (Escape does the same). It floats over the top
// right corner; while a draft strip is shown there, whose buttons keep or
// throw away work, it takes a row of its own above the strip instead.
function FocusExit({ onLeave, inRow = false }: { onLeave: () => void; inRow?: boolean }) {
  const button = (
    <button
      type="button"
      title="退出专注模式（Esc）"
      className={`${inRow ? '' : 'absolute right-3 top-2 z-40 '}rounded-md border border-border bg-surface/85 px-2.5 py-1 text-xs text-ink-muted shadow-sm hover:text-ink`}
      onClick={onLeave}
    >
      退出专注
    </button>
  );
  if (!inRow) return button;
  return (
    <div className="flex shrink-0 justify-end px-3 py-1" data-testid="focus-exit-row">
      {button}
    </div>
  );
}

// The assistant mode's main area; the workbench fills it.
function AssistantArea({ children }: { children?: ReactNode }) {
  return (
    <main className="flex min-h-0 flex-1 flex-col" data-testid="assistant-area">
      {children}
    </main>
  );
}

export interface PublishAreaProps {
  canvas: CanvasRequests;
  panels: CanvasPanels;
  /** The canvas rail, left of the board; hidden in zen. */
  rail?: ReactNode;
  /** The board, in the flexible middle column. */
  board?: ReactNode;
  /** The inspector, 268 px at the right while it is open and zen is off. */
  inspector?: ReactNode;
}

export const inspectorWidth = 268;

// The rail (unless zen), the board and the inspector (while open and not
// zen) in one row; the board takes the requests with their nonces.
function PublishArea({ panels, rail, board, inspector }: PublishAreaProps) {
  const { zen, inspectorOpen } = panels;
  return (
    <main className="flex min-h-0 flex-1" data-testid="publish-area">
      {!zen && rail}
      <div className="relative flex min-h-0 min-w-0 flex-1" data-testid="publish-board">
        {board}
      </div>
      {inspectorOpen && !zen && inspector !== undefined && (
        <aside className="min-h-0 shrink-0 border-l border-border bg-surface" style={{ width: inspectorWidth }} data-testid="publish-inspector">
          {inspector}
        </aside>
      )}
    </main>
  );
}

export interface WritingAreaProps {
  /** The editor and its copy button, shown in the write and split views. */
  editorPane: ReactNode;
  /** The preview and its copy button, shown in the split and preview views. */
  previewPane: ReactNode;
  /** The sidebar's content, shown while the sidebar is on and focus mode off. */
  sidebar?: ReactNode;
  viewMode: ViewMode;
  sidebarOpen: boolean;
  sidebarWidth: number;
  onSidebarDrag: (dx: number) => void;
  splitRatio: number;
  onSplitDrag: (dx: number) => void;
  focusMode?: boolean;
}

function WritingArea({ editorPane, previewPane, sidebar, viewMode, sidebarOpen, sidebarWidth, onSidebarDrag, splitRatio, onSplitDrag, focusMode }: WritingAreaProps) {
  const split = viewMode === 'split';
  return (
    <main className="flex min-h-0 flex-1" data-testid="writing-area">
      {!focusMode && sidebarOpen && (
        <>
          <aside className="min-h-0 shrink-0 overflow-y-auto border-r border-border bg-surface-muted" style={{ width: sidebarWidth }} data-testid="writing-sidebar">
            {sidebar}
          </aside>
          <Splitter title="拖动调整侧栏宽度" onDrag={onSidebarDrag} />
        </>
      )}
      <div className="flex min-w-0 flex-1">
        {viewMode !== 'preview' && (
          <section
            className={split ? 'group relative min-w-0 shrink-0 grow-0' : 'group relative min-w-0 flex-1'}
            style={split ? { flexBasis: `${splitRatio * 100}%` } : undefined}
            data-testid="editor-section"
          >
            {editorPane}
          </section>
        )}
        {split && <Splitter title="拖动调整编辑/预览比例" onDrag={onSplitDrag} />}
        {viewMode !== 'write' && (
          <section className="group relative min-w-0 flex-1 bg-surface" data-testid="preview-section">
            {previewPane}
          </section>
        )}
      </div>
    </main>
  );
}
