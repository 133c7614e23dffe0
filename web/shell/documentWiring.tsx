// The document's own wiring: where its text is kept safe (drafts, versions,
// the layout of the writing view), how it is opened, saved and closed, and
// the strips that speak of it (the restored draft, waiting drafts, alerts).
import { useEffect } from 'react';
import { knownStartFile } from '../host/hostAdapter';
import { migrateLegacyStorageKeys } from '../host/storage';
import { shortDocument } from '../writing/previewRender';
import { loadToolbarConfig } from '../writing/toolbar/toolbarConfig';
import type { AppFrameProps } from './AppFrame';
import { useVersionsReload } from './appState';
import { useCloseCheck, useClosePrompt } from './ClosePrompt';
import { useDirtyReporting, useDocumentFlow, useOpenFileRequests, type DocumentFlowOptions } from './documentFlow';
import { acknowledgeRestoredDraft, draftIsSafe, draftKey, migratedDraftLine, useAutosave, useWaitingDrafts } from './drafts';
import { afterNextPaint, useHeldUntilFirstPaint } from './firstPaint';
import { preloadLazyViews } from './lazyView';
import type { ShellCore } from './shellCore';
import { saveModeLayout } from './shellMode';
import { useAlertBar, useStorageFailureAlert } from './status';

// A hidden window paints no frame: the views are fetched after this long at the latest.
const preloadWaitMs = 2000;

export function useDocumentWiring(core: ShellCore, documentSerial?: DocumentFlowOptions['documentSerial']) {
  const { state, derived, statusLine, setShellMode, history, edits, editor } = core;
  const { doc, diskText, filePath, viewMode, sidebarOpen } = state;
  const { setStatus } = statusLine;

  // Written back at start (normalised, unless stored so already) and after every change.
  useEffect(() => saveModeLayout({ tri: viewMode, sidebar: sidebarOpen }), [viewMode, sidebarOpen]);

  // The document as it stands now, ahead of the render that shows it: what a
  // close and the page going away write into the draft and judge.
  const liveDocument = () => ({ doc: history.text(), filePath: state.liveFilePath.current, diskText: state.liveDiskText.current });
  const autosave = useAutosave({ doc, filePath, diskText, setSavedAt: state.setSavedAt, live: liveDocument, typedAt: edits.typedAt });
  const panesHeld = useHeldUntilFirstPaint(doc.length > shortDocument);
  useVersionsReload(filePath, state.setVersions, state.initial.doc, panesHeld);
  // The views loaded at first use are fetched once the start's document is
  // drawn (a file named at start once it is shown): their scripts' parse
  // would otherwise come between the file's read and its first frame.
  const startFile = knownStartFile();
  const startShown = startFile === null || filePath === startFile;
  useEffect(() => (startShown ? afterNextPaint(() => void preloadLazyViews(), preloadWaitMs) : undefined), [startShown]);
  const { alertText, setAlert } = useAlertBar();

  const { setToolbarConfig } = core;
  useEffect(() => {
    const lines = migrateLegacyStorageKeys();
    // The one legacy key is the toolbar's.
    if (lines.length > 0) setToolbarConfig(loadToolbarConfig());
    if (state.initial.migrated) lines.push(migratedDraftLine);
    if (lines.length > 0) setStatus(`已迁移旧设置：${lines.join(' / ')}`);
  }, [state.initial.migrated, setStatus, setToolbarConfig]);

  useStorageFailureAlert(setAlert);

  const flow = useDocumentFlow({
    doc,
    diskText,
    dirty: derived.dirty,
    filePath,
    setDocState: edits.setDocState,
    replaceDoc: edits.replaceDoc,
    setDiskText: state.setDiskText,
    setFilePath: state.setFilePath,
    setDraftRestored: state.setDraftRestored,
    history,
    setVersions: state.setVersions,
    setRecent: state.setRecent,
    setShellMode,
    setStatus,
    setAlert,
    editor,
    latestText: edits.latestText,
    restoredDraft: state.initial.draftRestored ? { path: state.initial.filePath, diskHash: state.initial.restoredDiskHash } : null,
    autosave,
    documentSerial,
  });
  const waiting = useWaitingDrafts(draftKey(filePath));
  // The title, the page's leave guard (in a plain browser the only guard
  // against leaving unsaved text) and the host's unsaved flag follow dirty.
  useDirtyReporting(derived.fileName, derived.dirty);
  const closePrompt = useClosePrompt({
    handleSave: flow.handleSave,
    flushDraft: () => draftIsSafe(autosave.flush()),
    closePromptOpen: state.closePromptOpen,
    setClosePromptOpen: state.setClosePromptOpen,
  });
  useCloseCheck(() => {
    autosave.flush();
    const now = liveDocument();
    return now.doc !== now.diskText;
  });
  useOpenFileRequests(flow.handleOpenFileRequest);

  return { flow, autosave, waiting, closePrompt, panesHeld, alertText, setAlert };
}

export type DocumentWiring = ReturnType<typeof useDocumentWiring>;

/** The strips of the frame that speak of the document. */
export function documentStrips(core: ShellCore, documents: DocumentWiring) {
  const { state } = core;
  const { flow, waiting, autosave, alertText, setAlert } = documents;
  return {
    draftRestored: state.draftRestored,
    onDismissDraft: () =>
      acknowledgeRestoredDraft({ filePath: state.filePath, setDraftRestored: state.setDraftRestored, handleNew: flow.handleNew, autosave }),
    onDiscardDraft: () => void flow.discardRestoredDraft(),
    waitingDrafts: {
      drafts: waiting.list,
      onOpen: (stored) => void flow.openWaitingDraft(stored).then(waiting.refresh),
      onRemove: (stored) => void flow.removeWaitingDraft(stored).then(waiting.refresh),
    },
    alertText,
    onCloseAlert: () => setAlert(null),
    barsHeld: documents.panesHeld,
  } satisfies Partial<AppFrameProps>;
}
