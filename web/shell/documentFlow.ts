// The operations that replace the open document or write it to disk, the
// question asked before unsaved text is replaced, and the reports of the
// dirty state to the window title, the host and the page's unload guard.
// The document state itself belongs to the root component; it hands it in.
import { useEffect, useRef, useState, type RefObject } from 'react';
import {
  confirmDialog,
  hostAdapter,
  onOpenFileRequest as hostOnOpenFileRequest,
  setUnsaved as hostSetUnsaved,
  setWindowTitle as hostSetWindowTitle,
  type HostAdapter,
  type OpenFileHandler,
} from '../host/hostAdapter';
import {
  adoptUntitledDraftKey,
  draftKey,
  isUntitledDraftKey,
  removeDraftAt,
  removeLegacyAutosave,
  restorableDraft,
  startUntitledDocument,
  writeDraft,
  type Autosave,
  type StoredDraft,
} from './drafts';
import {
  changedOnDiskQuestion,
  discardForNewQuestion,
  documentFileName,
  isAbsolutePath,
  openFailedText,
  removeWaitingDraftQuestion,
  replaceUnsavedQuestion,
  restoreVersionQuestion,
  revertDraftQuestion,
} from './documentTexts';
import { windowTitle } from './product';
import { useRestoredDraftReference, type RestoredDraftInfo } from './restoredReference';
import { defaultFileName, fileBaseName, fileNameOrDefault, touchRecentFile, type RecentFile } from './recentFiles';
import type { ShellMode } from './shellMode';
import {
  failureMessage,
  saveAsFailureAlertText,
  saveFailureAlertText,
  saveFailureStatusText,
  savedWithWarningText,
} from './status';
import type { UndoHistory } from './undoHistory';
import { addLocalVersion, formatVersionTime, type LocalVersion } from '../writing/versions';

// Their texts and path helpers, named here too for the callers.
export * from './documentTexts';

export interface EditorFocus {
  focus(): void;
  /** Requests a selection that lands once the editor shows the next text. */
  setSelection?(start: number, end: number): void;
}

export type DocumentHost = Pick<HostAdapter, 'openFile' | 'readPath' | 'readFile' | 'writeFile' | 'saveFileAs'>;

export interface DocumentFlowOptions {
  doc: string;
  diskText: string;
  /** `doc` differs from `diskText`, when the caller already knows (the texts are compared otherwise). */
  dirty?: boolean;
  filePath: string | null;
  /** Sets the text without recording an undo step. */
  setDocState: (text: string) => void;
  /** Replaces the whole text as one undo step of its own. */
  replaceDoc: (text: string) => void;
  setDiskText: (text: string) => void;
  setFilePath: (path: string | null) => void;
  setDraftRestored: (shown: boolean) => void;
  history: Pick<UndoHistory, 'reset'>;
  setVersions: (list: LocalVersion[]) => void;
  setRecent: (list: RecentFile[]) => void;
  setShellMode: (mode: ShellMode) => void;
  setStatus: (text: string | null) => void;
  setAlert: (text: string | null) => void;
  editor?: RefObject<EditorFocus | null>;
  host?: DocumentHost;
  confirm?: (message: string) => Promise<boolean>;
  /**
   * The text as the writer sees it at this moment; a save writes it rather
   * than the text of the render it was invoked from (typing in a long
   * document reaches the root component a frame later). Defaults to `doc`.
   */
  latestText?: () => string;
  /** The draft restored at start (its path, and the disk fingerprint it kept), so a save compares against the real file. */
  restoredDraft?: RestoredDraftInfo | null;
  /** Drafts are secured before a version is recorded, and follow a save to its path at once. */
  autosave?: Pick<Autosave, 'flush' | 'noteSaved'>;
  /** Where `documentSerial` is kept, when others read it before the flow is made; the flow keeps its own otherwise. */
  documentSerial?: [number, (next: (n: number) => number) => void];
}

export interface DocumentFlow {
  dirty: boolean;
  /** Counts the documents shown in place of another (opened, new, a draft): the preview starts afresh at its top for each. */
  documentSerial: number;
  fileName: string;
  confirmReplaceUnsaved: (what: string) => Promise<boolean>;
  /** Shows the file's text, or the unsaved draft that waits for it (with the banner). */
  loadDocument: (path: string, text: string) => void;
  handleOpen: () => Promise<void>;
  openRecentFile: (path: string) => Promise<void>;
  /** Settles once the file is shown, or its open refused or failed. */
  handleOpenFileRequest: (path: string) => Promise<void>;
  /** Resolves true when the empty document replaced the current one. */
  handleNew: () => Promise<boolean>;
  handleSave: () => Promise<boolean>;
  saveDocumentAs: () => Promise<boolean>;
  restoreLocalVersion: (version: LocalVersion) => void;
  /**
   * The text, made outside the open file (a product detail), as a new
   * untitled document: the next save asks where it goes, so the file is never
   * overwritten with it. One undo step brings the text before back.
   */
  replaceAsUntitled: (text: string) => void;
  /** The welcome dialog's sample: loaded like a file, after the same question as the other replacements. */
  loadSampleDocument: (path: string, text: string) => Promise<boolean>;
  /** The banner's "丢掉这份": back to the file's text when the draft was laid over one, else a new document. */
  discardRestoredDraft: () => Promise<void>;
  /** Shows a draft that waits in storage in place of the open document (asked first when that is unsaved). */
  openWaitingDraft: (stored: StoredDraft) => Promise<boolean>;
  /** Deletes a waiting draft after asking. */
  removeWaitingDraft: (stored: StoredDraft) => Promise<boolean>;
}

/**
 * The document operations of the root component. They are rebuilt on every
 * render and use that render's values; only the replace question reads the
 * latest dirty state, for callbacks that outlive a render.
 */
export function useDocumentFlow(o: DocumentFlowOptions): DocumentFlow {
  const host = o.host ?? hostAdapter;
  const confirm = o.confirm ?? confirmDialog;
  const { doc, diskText, filePath } = o;
  const dirty = o.dirty ?? doc !== diskText;
  const textNow = () => (o.latestText ? o.latestText() : doc);
  const fileName = documentFileName(filePath);

  const dirtyRef = useRef(dirty);
  dirtyRef.current = dirty;
  const ownSerial = useState(0);
  const [documentSerial, setDocumentSerial] = o.documentSerial ?? ownSerial;
  // A document shown in place of another starts at its top, not at the
  // scroll offset the previous one was left at.
  const startAtTop = () => {
    setDocumentSerial((n) => n + 1);
    o.editor?.current?.setSelection?.(0, 0);
  };
  // The restored draft on screen was laid over the text of a file read here,
  // so that text is what "丢掉这份" goes back to.
  const draftOverFile = useRef(false);

  const referenceFor = useRestoredDraftReference({
    restoredDraft: o.restoredDraft ?? null,
    readPath: host.readPath,
    filePath,
    diskText,
    setDiskText: o.setDiskText,
  });

  const confirmReplaceUnsaved = async (what: string): Promise<boolean> => {
    if (!dirtyRef.current) return true;
    return confirm(replaceUnsavedQuestion(what));
  };

  const showDocument = (path: string | null, text: string, diskText: string, restored: boolean): void => {
    o.setDocState(text);
    o.history.reset(text);
    o.setDiskText(diskText);
    o.setFilePath(path);
    o.setDraftRestored(restored);
    if (path !== null) o.setRecent(touchRecentFile({ path }));
    o.setShellMode('writing');
    startAtTop();
    o.editor?.current?.focus();
  };

  const loadDocument = (path: string, text: string): void => {
    // Unsaved work of this file from an earlier run is offered, not overwritten by the next autosave.
    const draft = restorableDraft(path);
    const restored = draft !== null && draft.content !== text;
    draftOverFile.current = restored;
    showDocument(path, restored ? draft.content : text, text, restored);
  };

  // Reads a file by path; on failure says why on the status line and the alert bar.
  const readForOpen = async (path: string, lead: string): Promise<string | null> => {
    try {
      return await host.readFile(path);
    } catch (err) {
      o.setStatus(lead + path);
      o.setAlert(openFailedText(lead, path, failureMessage(err)));
      return null;
    }
  };

  const handleOpen = async (): Promise<void> => {
    let file;
    try {
      file = await host.openFile();
    } catch (err) {
      const text = `打开失败：${failureMessage(err)}`;
      o.setStatus(text);
      o.setAlert(text);
      return;
    }
    if (!file) return;
    if (!(await confirmReplaceUnsaved('打开新文件'))) return;
    loadDocument(file.path, file.content);
    o.setStatus(`已打开 ${file.path}`);
  };

  const openRecentFile = async (path: string): Promise<void> => {
    if (path === filePath) return;
    if (!(await confirmReplaceUnsaved('打开这个文件'))) return;
    const text = await readForOpen(path, '读不到这个文件了：');
    if (text === null) return;
    loadDocument(path, text);
    o.setStatus(`已打开 ${path}`);
  };

  const handleOpenFileRequest = async (path: string): Promise<void> => {
    if (!(await confirmReplaceUnsaved('双击打开新文件'))) return;
    const text = await readForOpen(path, '打不开这个文件：');
    if (text === null) return;
    loadDocument(path, text);
    o.setStatus(`已打开 ${path}`);
  };

  const handleNew = async (): Promise<boolean> => {
    if (dirty && !(await confirm(discardForNewQuestion))) return false;
    startUntitledDocument(filePath);
    draftOverFile.current = false;
    o.setDocState('');
    o.history.reset('');
    o.setDiskText('');
    o.setFilePath(null);
    o.setDraftRestored(false);
    startAtTop();
    o.editor?.current?.focus();
    return true;
  };

  const saveDocumentAs = async (): Promise<boolean> => {
    const text = textNow();
    const previousName = fileName;
    const previousKey = draftKey(filePath);
    let chosen: string | null;
    let warning: string | null = null;
    try {
      // The dialog opens in the document's folder when it has one.
      const proposed = filePath !== null && isAbsolutePath(filePath) ? filePath : fileNameOrDefault(fileName);
      chosen = await host.saveFileAs(proposed, text, (w) => (warning = w));
    } catch (err) {
      const message = failureMessage(err);
      o.setStatus(saveFailureStatusText(message));
      o.setAlert(saveAsFailureAlertText(message));
      return false;
    }
    if (!chosen) return false;
    // The draft of the document's former path (or of the untitled text) held
    // what is now saved under the chosen path: left there, it would come back
    // at the next start as unsaved work under the wrong name.
    o.autosave?.noteSaved(chosen, text);
    if (previousKey !== draftKey(chosen)) removeDraftAt(previousKey);
    o.setVersions(addLocalVersion(chosen, text, previousName));
    o.setDiskText(text);
    o.setFilePath(chosen);
    o.history.reset(text);
    o.setRecent(touchRecentFile({ path: chosen }));
    o.setStatus(`已另存为 ${chosen}`);
    if (warning !== null) o.setAlert(savedWithWarningText(chosen, warning));
    return true;
  };

  const handleSave = async (): Promise<boolean> => {
    // A document that has no path of its own, or only a bare name, is given
    // one through the dialog rather than landing in the working folder.
    if (filePath === null || !isAbsolutePath(filePath)) return saveDocumentAs();
    const path = filePath;
    const text = textNow();
    const onDisk = await host.readPath(path);
    if (onDisk !== null && onDisk !== (await referenceFor(path)) && !(await confirm(changedOnDiskQuestion))) return false;
    let warning: string | null | void;
    try {
      // The unsaved text's draft is secured before a copy of it takes room in the store.
      o.autosave?.flush();
      // The version comes first, so it stays even when the write fails.
      o.setVersions(addLocalVersion(path, text, fileName));
      warning = await host.writeFile(path, text);
    } catch (err) {
      const message = failureMessage(err);
      o.setStatus(saveFailureStatusText(message));
      o.setAlert(saveFailureAlertText(message));
      return false;
    }
    // Edits made while the write ran differ from this text and stay unsaved.
    o.autosave?.noteSaved(path, text);
    o.setDiskText(text);
    o.setRecent(touchRecentFile({ path }));
    o.setStatus(`已保存 ${path}`);
    // The file holds the text; what the host could not make certain is said beside it.
    if (typeof warning === 'string' && warning !== '') o.setAlert(savedWithWarningText(path, warning));
    return true;
  };

  const restoreLocalVersion = (version: LocalVersion): void => {
    void (async () => {
      const time = formatVersionTime(version.at);
      if (dirty && !(await confirm(restoreVersionQuestion(time)))) return;
      // The file still holds the last save, so the restored text stays
      // unsaved until it is written: the title shows it and closing asks.
      // One undo brings back the text the version replaced.
      o.replaceDoc(version.content);
      o.setStatus(`已回滚到 ${time}`);
    })();
  };

  const replaceAsUntitled = (text: string): void => {
    if (filePath !== null) {
      // The file's own unsaved text keeps its draft (written now: the pending
      // one would be cancelled with the path), and is offered again as that file's.
      if (dirty) writeDraft(filePath, doc, diskText);
      startUntitledDocument(filePath);
      draftOverFile.current = false;
      o.setFilePath(null);
      o.setDiskText('');
      o.setDraftRestored(false);
    }
    o.replaceDoc(text);
  };

  const loadSampleDocument = async (path: string, text: string): Promise<boolean> => {
    if (!(await confirmReplaceUnsaved('载入示例文稿'))) return false;
    loadDocument(path, text);
    return true;
  };

  const discardRestoredDraft = async (): Promise<void> => {
    const key = draftKey(filePath);
    if (draftOverFile.current && filePath !== null) {
      if (!(await confirm(revertDraftQuestion))) return;
      draftOverFile.current = false;
      o.setDocState(diskText);
      o.history.reset(diskText);
      o.setDraftRestored(false);
      removeDraftAt(key);
      return;
    }
    if (!(await handleNew())) return;
    removeLegacyAutosave();
    removeDraftAt(key);
  };

  const openWaitingDraft = async ({ key, draft }: StoredDraft): Promise<boolean> => {
    if (!(await confirmReplaceUnsaved('打开这份草稿'))) return false;
    if (isUntitledDraftKey(key) || draft.path === null) {
      adoptUntitledDraftKey(key);
      draftOverFile.current = false;
      // Like a draft restored at start: unsaved against an empty disk text.
      showDocument(null, draft.content, '', true);
      return true;
    }
    // The file's text, when it can be read, is what the draft is measured against.
    const onDisk = await host.readPath(draft.path);
    draftOverFile.current = onDisk !== null;
    showDocument(draft.path, draft.content, onDisk ?? '', true);
    return true;
  };

  const removeWaitingDraft = async ({ key, draft }: StoredDraft): Promise<boolean> => {
    const name = draft.name || (draft.path ? fileBaseName(draft.path) : defaultFileName);
    if (!(await confirm(removeWaitingDraftQuestion(name)))) return false;
    removeDraftAt(key);
    return true;
  };

  return {
    dirty,
    documentSerial,
    fileName,
    confirmReplaceUnsaved,
    loadDocument,
    handleOpen,
    openRecentFile,
    handleOpenFileRequest,
    handleNew,
    handleSave,
    saveDocumentAs,
    restoreLocalVersion,
    replaceAsUntitled,
    loadSampleDocument,
    discardRestoredDraft,
    openWaitingDraft,
    removeWaitingDraft,
  };
}

export interface DirtyReportHost {
  setWindowTitle: (title: string) => void;
  setUnsaved: (flag: boolean) => void;
}

const defaultReportHost: DirtyReportHost = { setWindowTitle: hostSetWindowTitle, setUnsaved: hostSetUnsaved };

/** The page title, the native window title, the page's leave guard and the host's unsaved flag follow `dirty`. */
export function useDirtyReporting(fileName: string, dirty: boolean, host: DirtyReportHost = defaultReportHost): void {
  const hostRef = useRef(host);
  hostRef.current = host;

  useEffect(() => {
    const title = windowTitle(fileName, dirty);
    if (typeof document !== 'undefined') document.title = title;
    hostRef.current.setWindowTitle(title);
  }, [fileName, dirty]);

  useEffect(() => {
    if (!dirty || typeof window === 'undefined') return;
    const guard = (event: BeforeUnloadEvent) => {
      event.preventDefault();
      event.returnValue = '';
    };
    window.addEventListener('beforeunload', guard);
    return () => window.removeEventListener('beforeunload', guard);
  }, [dirty]);

  useEffect(() => {
    hostRef.current.setUnsaved(dirty);
  }, [dirty]);
}

/**
 * Files handed over by the host (the start-up file first, then later
 * launches) go to the latest `handleOpenFileRequest`; subscribed once.
 */
export function useOpenFileRequests(
  handleOpenFileRequest: OpenFileHandler,
  subscribe: (handler: OpenFileHandler) => () => void = hostOnOpenFileRequest,
): void {
  const handlerRef = useRef(handleOpenFileRequest);
  handlerRef.current = handleOpenFileRequest;
  const subscribeRef = useRef(subscribe);
  useEffect(() => subscribeRef.current((path) => handlerRef.current(path)), []);
}
