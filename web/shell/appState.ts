// The state the root component owns, with its initial values. Kept in one
// record so that the parts which arrive later (the document flow, dialogs,
// find, the canvas) take their members from it instead of adding their own.
import { useCallback, useEffect, useMemo, useRef, useState, type Dispatch, type MutableRefObject, type SetStateAction } from 'react';
import { parseBlocks, type Block } from '../blocks';
import { countImages, loadHighlightThemeId, type ImageCount, type PlatformAdapter, type WordCount } from '../convert';
import { shortDocument, useConvertedDocument, type ConvertedDocument } from '../writing/previewRender';
import { assetAddressBase, knownStartFile } from '../host/hostAdapter';
import { documentFolder } from '../writing/localImages';
import { loadLocalVersions, type LocalVersion } from '../writing/versions';
import type { MadeConversion } from '../writing/previewConversion';
import type { CanvasTarget } from './canvasRequests';
import { useDirty, type RecordedEdit } from './dirtyState';
import { initialDocumentState, startupChoice } from './drafts';
import { defaultFileName, loadFavorites, loadRecentFiles, type FavoriteFile, type RecentFile } from './recentFiles';
import { loadModeLayout, type ShellMode, type ViewMode } from './shellMode';
import { welcomeDocument } from './welcome';

type Setter<T> = Dispatch<SetStateAction<T>>;

/** The document the page starts with. */
export interface InitialDocument {
  doc: string;
  diskText: string;
  filePath: string | null;
  draftRestored: boolean;
  /** A legacy autosave record was moved into the new draft store. */
  migrated: boolean;
  restoredDiskHash?: string;
}

// The start-up choice is made once per page, before the first render: a restored draft counts
// as unsaved, else the welcome document as saved; none while a start file is read (not beside it).
export function initialDocument(): InitialDocument {
  const choice = startupChoice({ startFile: knownStartFile() });
  return { ...initialDocumentState(choice, knownStartFile() === null ? welcomeDocument : ''), migrated: choice.migrated !== null };
}

export interface AssetPicker {
  mode: 'writing' | 'canvas';
  kind: 'template' | 'all';
}

export interface LinkDraft {
  initialText: string;
}

export const initialSplitRatio = 0.5;

export interface AppState {
  initial: InitialDocument;
  /** The disk text and path as last set, ahead of the render: with the history's text, what a close finds. */
  liveDiskText: MutableRefObject<string>;
  liveFilePath: MutableRefObject<string | null>;
  doc: string;
  setDoc: Setter<string>;
  diskText: string;
  setDiskText: Setter<string>;
  filePath: string | null;
  setFilePath: Setter<string | null>;
  draftRestored: boolean;
  setDraftRestored: Setter<boolean>;
  closePromptOpen: boolean;
  setClosePromptOpen: Setter<boolean>;
  /** Time in ms of the last draft write. */
  savedAt: number | null;
  setSavedAt: Setter<number | null>;
  viewMode: ViewMode;
  setMode: Setter<ViewMode>;
  sidebarOpen: boolean;
  setSidebarOpen: Setter<boolean>;
  splitRatio: number;
  setSplitRatio: Setter<number>;
  focusMode: boolean;
  setFocusMode: Setter<boolean>;
  displaySettingsOpen: boolean;
  setDisplaySettingsOpen: Setter<boolean>;
  welcomeOpen: boolean;
  setWelcomeOpen: Setter<boolean>;
  aboutOpen: boolean;
  setAboutOpen: Setter<boolean>;
  recent: RecentFile[];
  setRecent: Setter<RecentFile[]>;
  /** The local versions of the open file, reloaded whenever the path changes. */
  versions: LocalVersion[];
  setVersions: Setter<LocalVersion[]>;
  favorites: FavoriteFile[];
  setFavorites: Setter<FavoriteFile[]>;
  highlightThemeId: string;
  setHighlightThemeId: Setter<string>;
  assetPicker: AssetPicker | null;
  setAssetPicker: Setter<AssetPicker | null>;
  linkDraft: LinkDraft | null;
  setLinkDraft: Setter<LinkDraft | null>;
  findOpen: boolean;
  setFindOpen: Setter<boolean>;
  findQuery: string;
  setFindQuery: Setter<string>;
  findIndex: number;
  setFindIndex: Setter<number>;
  canvasSelectedId: string | null;
  setCanvasSelectedId: Setter<string | null>;
  canvasSelection: CanvasTarget | null;
  setCanvasSelection: Setter<CanvasTarget | null>;
  paletteOpen: boolean;
  setPaletteOpen: Setter<boolean>;
  startersDismissed: boolean;
  setStartersDismissed: Setter<boolean>;
}

// A setter that also keeps `live` at the newest value, ahead of the render that shows it.
function useLiveSetter<T>(set: Setter<T>, live: { current: T }): Setter<T> {
  const next = (value: SetStateAction<T>) => (typeof value === 'function' ? (value as (p: T) => T)(live.current) : value);
  return useCallback((value: SetStateAction<T>) => set((live.current = next(value))), [set, live]);
}

export function useAppState(): AppState {
  const [initial] = useState(initialDocument);
  const [doc, setDoc] = useState(initial.doc);
  const liveDiskText = useRef(initial.diskText);
  const liveFilePath = useRef<string | null>(initial.filePath);
  const [diskText, setDiskTextNow] = useState(initial.diskText);
  const [filePath, setFilePathNow] = useState<string | null>(initial.filePath);
  const setDiskText = useLiveSetter(setDiskTextNow, liveDiskText);
  const setFilePath = useLiveSetter(setFilePathNow, liveFilePath);
  const [draftRestored, setDraftRestored] = useState(initial.draftRestored);
  const [closePromptOpen, setClosePromptOpen] = useState(false);
  const [savedAt, setSavedAt] = useState<number | null>(null);
  const [layout] = useState(loadModeLayout);
  const [viewMode, setMode] = useState<ViewMode>(layout.tri);
  const [sidebarOpen, setSidebarOpen] = useState(layout.sidebar);
  const [splitRatio, setSplitRatio] = useState(initialSplitRatio);
  const [focusMode, setFocusMode] = useState(false);
  const [displaySettingsOpen, setDisplaySettingsOpen] = useState(false);
  const [welcomeOpen, setWelcomeOpen] = useState(false);
  const [aboutOpen, setAboutOpen] = useState(false);
  const [recent, setRecent] = useState(loadRecentFiles);
  const [versions, setVersions] = useState(() => (versionsReadAtStart(initial.doc) ? loadLocalVersions(initial.filePath) : []));
  const [favorites, setFavorites] = useState(loadFavorites);
  const [highlightThemeId, setHighlightThemeId] = useState(loadHighlightThemeId);
  const [assetPicker, setAssetPicker] = useState<AssetPicker | null>(null);
  const [linkDraft, setLinkDraft] = useState<LinkDraft | null>(null);
  const [findOpen, setFindOpen] = useState(false);
  const [findQuery, setFindQuery] = useState('');
  const [findIndex, setFindIndex] = useState(0);
  const [canvasSelectedId, setCanvasSelectedId] = useState<string | null>(null);
  const [canvasSelection, setCanvasSelection] = useState<CanvasTarget | null>(null);
  const [paletteOpen, setPaletteOpen] = useState(false);
  const [startersDismissed, setStartersDismissed] = useState(false);
  return {
    initial,
    liveDiskText,
    liveFilePath,
    doc,
    setDoc,
    diskText,
    setDiskText,
    filePath,
    setFilePath,
    draftRestored,
    setDraftRestored,
    closePromptOpen,
    setClosePromptOpen,
    savedAt,
    setSavedAt,
    viewMode,
    setMode,
    sidebarOpen,
    setSidebarOpen,
    splitRatio,
    setSplitRatio,
    focusMode,
    setFocusMode,
    displaySettingsOpen,
    setDisplaySettingsOpen,
    welcomeOpen,
    setWelcomeOpen,
    aboutOpen,
    setAboutOpen,
    recent,
    setRecent,
    versions,
    setVersions,
    favorites,
    setFavorites,
    highlightThemeId,
    setHighlightThemeId,
    assetPicker,
    setAssetPicker,
    linkDraft,
    setLinkDraft,
    findOpen,
    setFindOpen,
    findQuery,
    setFindQuery,
    findIndex,
    setFindIndex,
    canvasSelectedId,
    setCanvasSelectedId,
    canvasSelection,
    setCanvasSelection,
    paletteOpen,
    setPaletteOpen,
    startersDismissed,
    setStartersDismissed,
  };
}

/** The last segment of the path, or the default name for a document never saved. */
export function fileNameOf(filePath: string | null): string {
  if (filePath === null) return defaultFileName;
  return filePath.split(/[\\/]/).pop() ?? '';
}

export function activeViewModeOf(viewMode: string): ViewMode {
  return viewMode === 'write' || viewMode === 'preview' ? viewMode : 'split';
}

export interface DerivedValues {
  dirty: boolean;
  fileName: string;
  /** The blocks of the live text in publish mode; elsewhere no one reads them as the writer types. */
  blocks: Block[];
  /** Worked out off the typing path, with the preview (the last finished result until the next). */
  wordCount: WordCount;
  isMarkdownDelivery: boolean;
  /**
   * The preview's HTML for the platform, converted off the typing path; the
   * last finished conversion until the next one is ready; empty when
   * rendering or converting throws.
   */
  writingHtml: string;
  /** writingHtml as the preview shows it (local pictures at the host's addresses), and where its page cuts it (null: as it goes). */
  previewHtml: string;
  previewPlan: ConvertedDocument['previewPlan'];
  /** The text writingHtml was converted from. */
  writingHtmlSource: string;
  /** The platform writingHtml was adapted for. */
  writingHtmlPlatform: string;
  /** writingHtml with what it was made of (text, platform, theme), for a copy that can take it as it is. */
  writingConversion: MadeConversion;
  /**
   * The publish blocks rendered and cleaned for the platform, without inline
   * styles; converted off the typing path while the shell is in publish mode.
   */
  canvasBodyHtml: string;
  /** The text canvasBodyHtml was made from (it is kept, unchanged, outside publish mode); null before the first. */
  canvasBodySource: string | null;
  /** The platform canvasBodyHtml was filtered for; null before the first. */
  canvasBodyPlatform: string | null;
  /** The document's folder: relative picture addresses are read against it. */
  documentFolder: string | null;
  imageCount: ImageCount;
}

const noBlocks: Block[] = [];

// What the parts share, derived from the document. Parsing, counting and
// converting a long document takes far longer than a keystroke may (a 1 MB
// text: blocks about 0.3 s, the count 0.5 s, a render seconds), so none of it
// runs on the typing path: the conversions and the count run in a worker
// after a pause, and the blocks are parsed only in publish mode, where the
// block editor needs them.
export function useDerivedValues(
  doc: string,
  diskText: string,
  filePath: string | null,
  platformId: string,
  adapter: PlatformAdapter,
  shellMode: ShellMode,
  lastEdit: RecordedEdit | null = null,
  { highlightThemeId, documentSerial }: { highlightThemeId?: string; documentSerial?: number } = {},
): DerivedValues {
  const dirty = useDirty(doc, diskText, lastEdit);
  const fileName = useMemo(() => fileNameOf(filePath), [filePath]);
  const publishing = shellMode === 'publish';
  const blocks = useMemo(() => (publishing ? parseBlocks(doc) : noBlocks), [doc, publishing]);
  const folder = documentFolder(filePath);
  const pictures = useMemo(() => ({ folder, assetBase: assetAddressBase() }), [folder]);
  const converted = useConvertedDocument(doc, { platformId, canvas: publishing, highlightThemeId, pictures }, undefined, documentSerial);
  const isMarkdownDelivery = adapter.def.delivery === 'markdown';
  const imageCount = useMemo(() => countImages(converted.canvasHtml), [converted.canvasHtml]);
  return {
    dirty,
    fileName,
    blocks,
    wordCount: converted.words,
    isMarkdownDelivery,
    writingHtml: converted.html,
    ...{ previewHtml: converted.previewHtml, previewPlan: converted.previewPlan },
    writingHtmlSource: converted.source,
    writingHtmlPlatform: converted.platformId,
    writingConversion: converted,
    canvasBodyHtml: converted.canvasHtml,
    canvasBodySource: converted.canvasSource,
    canvasBodyPlatform: converted.canvasPlatformId,
    documentFolder: folder,
    imageCount,
  };
}

/**
 * Whether the start reads the versions with the initial state. A long
 * document's are shown only in the sidebar, which its first frame holds back
 * (`useHeldUntilFirstPaint`): they are read once that frame is painted, not
 * in it (a long file's versions are long texts, megabytes to parse).
 */
export function versionsReadAtStart(initialDoc: string): boolean {
  return initialDoc.length <= shortDocument;
}

/**
 * Reloads the local versions whenever the open file's path changes, and
 * reads a long start's first list once `held` (the held panes) goes.
 */
export function useVersionsReload(filePath: string | null, setVersions: Setter<LocalVersion[]>, initialDoc: string, held: boolean): void {
  // The path whose list the state holds; undefined: none read yet.
  const shownFor = useRef<string | null | undefined>(undefined);
  if (shownFor.current === undefined && versionsReadAtStart(initialDoc)) shownFor.current = filePath;
  useEffect(() => {
    if (held || shownFor.current === filePath) return;
    shownFor.current = filePath;
    setVersions(loadLocalVersions(filePath));
  }, [filePath, setVersions, held]);
}
