// The root component: the one owner of the state that more than one part of
// the front end touches. It calls the hooks in a fixed order (which also fixes
// the order of their effects): first the shared state and what is derived
// from the document, then the wiring of each concern, each in a file of its
// own, and draws the page through AppFrame with what each concern gives it.
import { useCallback, useEffect, useRef, useState } from 'react';
import { useAiTasks } from '../ai/useAiTasks';
import { useCanvasPersistence } from '../canvas/persistence';
import '../host/automation';
import '../publish/automation';
import '../publish/canvasExport/automation';
import { installCrashReporter } from '../services/diagnostics/crashReport';
import type { EditorHandle } from '../writing/editorHandle';
import { useEditorPrefs } from '../writing/editorPrefs';
import { loadToolbarConfig } from '../writing/toolbar/toolbarConfig';
import { aiViews, useAiWiring } from './aiWiring';
import { AppFrame } from './AppFrame';
import { activeViewModeOf, useAppState, useDerivedValues } from './appState';
import { useCanvasPanels, useCanvasRequests } from './canvasRequests';
import { dialogsViews, useDialogsWiring } from './dialogsWiring';
import { useDocumentEdits } from './documentEdits';
import type { DocumentFlow } from './documentFlow';
import { documentStrips, useDocumentWiring } from './documentWiring';
import { useOverlayFlags } from './modal';
import { overlayOpenOf } from './overlayState';
import { publishViews, usePublishWiring } from './publishWiring';
import { publishDocumentSnapshot } from './recoveryDraft';
import { RenderFaultProbe } from './renderFault';
import type { ShellCore } from './shellCore';
import { usePlatformTarget, useStoredShellMode } from './shellMode';
import { useStatusLine } from './status';
import { useAppTheme } from './theme';
import type { LayoutUndo } from './layoutUndo';
import { useUndoHistory } from './undoHistory';
import { useWritingWiring, writingViews } from './writingWiring';

export function App() {
  // The shared state.
  const platform = usePlatformTarget();
  const { shellMode, setShellMode } = useStoredShellMode();
  const overlays = useOverlayFlags();
  const tasks = useAiTasks();
  const state = useAppState();
  const canvas = useCanvasRequests();
  const canvasPanels = useCanvasPanels();
  const canvasState = useCanvasPersistence();
  const history = useUndoHistory(state.initial.doc);
  const edits = useDocumentEdits(state.setDoc, history);
  const prefs = useEditorPrefs();
  const editor = useRef<EditorHandle | null>(null);
  const theme = useAppTheme();
  const statusLine = useStatusLine();
  const [toolbarConfig, setToolbarConfig] = useState(loadToolbarConfig);
  const { doc, diskText, filePath } = state;
  // Counted by the document flow, read first by the conversions: one of another document is dropped, not finished.
  const documentSerial = useState(0);
  const conversion = { highlightThemeId: state.highlightThemeId, documentSerial: documentSerial[0] };
  const derived = useDerivedValues(doc, diskText, filePath, platform.platformId, platform.adapter, shellMode, edits.lastEdit.current, conversion);
  // Whether a first typed edit must reach the root at once (the unsaved mark).
  edits.shownDirty.current = derived.dirty;
  const core: ShellCore = {
    platform,
    shellMode,
    setShellMode,
    overlays,
    tasks,
    state,
    canvas,
    canvasPanels,
    canvasState,
    history,
    edits,
    prefs,
    editor,
    theme,
    statusLine,
    toolbarConfig,
    setToolbarConfig,
    derived,
    activeViewMode: activeViewModeOf(state.viewMode),
  };

  // Made before the operations they call, which are wired further down: the
  // detail loader replaces the document through the document's operations,
  // and the keyboard's undo takes back a replaced board layout first.
  const flowRef = useRef<DocumentFlow | null>(null);
  const replaceAsUntitled = useCallback((text: string) => flowRef.current?.replaceAsUntitled(text), []);
  const layoutUndo = useRef<Pick<LayoutUndo, 'undo' | 'redo'> | null>(null);

  const ai = useAiWiring(core, replaceAsUntitled);
  const overlayOpen = overlayOpenOf({
    assetPickerOpen: state.assetPicker !== null,
    paletteOpen: state.paletteOpen,
    aiPanelOpen: overlays.aiPanelOpen,
    llmPanelOpen: overlays.llmPanelOpen,
    linkOpen: overlays.linkOpen,
    qrOpen: overlays.qrOpen,
    importOpen: overlays.importOpen,
    aboutOpen: state.aboutOpen,
    detailOpen: ai.detail.detailOpen,
    welcomeOpen: state.welcomeOpen,
  });
  // Kept outside the tree so that after a render failure the recovery
  // screen can still tell whether anything unsaved would be lost.
  publishDocumentSnapshot({ doc, diskText, filePath, dirty: derived.dirty });

  const documents = useDocumentWiring(core, documentSerial);
  flowRef.current = documents.flow;
  useEffect(() => installCrashReporter(), []);
  const writing = useWritingWiring(core, documents, overlayOpen, layoutUndo);
  const publish = usePublishWiring(core, ai, writing, overlayOpen);
  layoutUndo.current = publish.publishCanvas.layoutUndo;
  const dialogs = useDialogsWiring(core, documents);

  const { aiDialogs, ...aiSlots } = aiViews(core, ai, { flow: documents.flow, content: writing.content, canvasOperations: publish.canvasOperations });
  const { shellDialogs, documentDialogs, ...updateStrip } = dialogsViews(core, dialogs, documents, writing);
  return (
    <AppFrame
      shellMode={shellMode}
      onSelectMode={setShellMode}
      focusMode={state.focusMode}
      onLeaveFocus={() => state.setFocusMode(false)}
      overlayOpen={overlayOpen}
      paletteOpen={state.paletteOpen}
      status={statusLine.status}
      {...aiSlots}
      {...documentStrips(core, documents)}
      {...updateStrip}
      {...writingViews(core, documents, writing, publish.delivery.writingBar)}
      {...publishViews(core, publish)}
      extras={
        <>
          <RenderFaultProbe />
          {publish.palette}
          {shellDialogs}
          {aiDialogs}
          {publish.delivery.dialogs}
          {documentDialogs}
        </>
      }
    />
  );
}
