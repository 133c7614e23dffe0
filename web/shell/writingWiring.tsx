// The writing mode's wiring: the operations on the text (inserts, copies,
// snippets, assets, find), the toolbar's commands and the keyboard map, and
// the panes, toolbar and status bar they draw.
import { useCallback, type MutableRefObject, type ReactNode } from 'react';
import { saveHighlightThemeId } from '../convert';
import { hostAdapter } from '../host/hostAdapter';
import { EditorPane } from '../writing/EditorPane';
import { PreviewPane } from '../writing/PreviewPane';
import { StatusBar } from '../writing/status/StatusBar';
import { useAssetList } from '../writing/assets/assetList';
import { useSnippetList } from '../writing/snippets/snippetList';
import { insertAtSelection } from '../writing/textOperations';
import { documentCommands } from '../writing/toolbar/documentCommands';
import { EmojiPicker } from '../writing/toolbar/EmojiPicker';
import { Toolbar } from '../writing/toolbar/Toolbar';
import type { AppFrameProps } from './AppFrame';
import { createContentOperations } from './contentOperations';
import type { DocumentWiring } from './documentWiring';
import { useFind } from './find';
import type { LayoutUndo } from './layoutUndo';
import type { ShellCore } from './shellCore';
import { allowsEditShortcuts, buildShortcutMap, shortcutScopeActive, usePaletteKey, useShortcuts, type ShortcutActions } from './shortcuts';
import { nextSidebarWidth, nextSplitRatio } from './Splitter';
import { DisplaySettings } from './theme';
import { WritingSidebar } from './WritingSidebar';

export function useWritingWiring(
  core: ShellCore,
  documents: DocumentWiring,
  overlayOpen: boolean,
  layoutUndo: MutableRefObject<Pick<LayoutUndo, 'undo' | 'redo'> | null>,
) {
  const { state, derived, overlays, editor, shellMode, setShellMode, activeViewMode, history, edits, theme } = core;
  const { doc, paletteOpen, setPaletteOpen, focusMode, setFocusMode } = state;
  const { setStatus } = core.statusLine;
  const { flow } = documents;

  const { snippets, setSnippets } = useSnippetList();
  const { assets, setAssets } = useAssetList();
  const content = createContentOperations({
    doc,
    platformId: core.platform.platformId,
    highlightThemeId: state.highlightThemeId,
    preview: derived.writingConversion,
    editor,
    commitDoc: edits.commitDoc,
    replaceDoc: edits.replaceDoc,
    setStatus,
    toolbarConfig: core.toolbarConfig,
    setToolbarConfig: core.setToolbarConfig,
    dirty: derived.dirty,
    setSnippets,
    setAssets,
    shellMode,
    setShellMode,
    setImportOpen: overlays.setImportOpen,
  });

  // The toolbar's commands; the keyboard map calls some of them.
  const commands = documentCommands({
    handleNew: flow.handleNew,
    handleOpen: flow.handleOpen,
    handleSave: flow.handleSave,
    history,
    setDocState: edits.setDocState,
    editor,
    applyEdit: content.applyEdit,
    doc,
    commitDoc: edits.commitDoc,
    setStatus,
    setFindOpen: state.setFindOpen,
    setLinkDraft: state.setLinkDraft,
    setWelcomeOpen: state.setWelcomeOpen,
    setAboutOpen: state.setAboutOpen,
    setImportOpen: overlays.setImportOpen,
    setQrOpen: overlays.setQrOpen,
    setMode: state.setMode,
    appMode: activeViewMode,
    theme,
    setSidebarOpen: state.setSidebarOpen,
    setFocusMode,
    pickImage: () => hostAdapter.pickImage(),
  });

  const findBar = useFind({
    doc,
    shown: state.findOpen && shellMode === 'writing' && activeViewMode !== 'preview',
    setFindOpen: state.setFindOpen,
    findQuery: state.findQuery,
    setFindQuery: state.setFindQuery,
    findIndex: state.findIndex,
    setFindIndex: state.setFindIndex,
    showFindMatch: content.showFindMatch,
    markFindHits: content.markFindHits,
    returnToEditor: (offset) => (offset === null ? editor.current?.focus() : content.jumpToOffset(offset)),
  });

  // The keyboard map. Undo and redo replace the text without recording it.
  const scope = { shellMode, overlayOpen };
  const shortcutActions: ShortcutActions = {
    handleSave: flow.handleSave,
    saveDocumentAs: flow.saveDocumentAs,
    handleOpen: flow.handleOpen,
    handleNew: flow.handleNew,
    bold: commands.bold,
    italic: commands.italic,
    link: commands.link,
    // In publish mode a replaced layout newer than the text's last step is taken back first.
    undo: () => (shellMode === 'publish' && layoutUndo.current?.undo()) || commands.undo!(),
    redo: () => (shellMode === 'publish' && layoutUndo.current?.redo()) || commands.redo!(),
    setFindOpen: state.setFindOpen,
    setShellMode,
    paletteOpen,
    setPaletteOpen,
    findOpen: state.findOpen,
    focusMode,
    setFocusMode,
    editorShortcutsActive: shortcutScopeActive('editor', scope),
    editShortcutsActive: allowsEditShortcuts(scope),
  };
  useShortcuts(buildShortcutMap(shortcutActions));

  // The palette key has a listener of its own.
  usePaletteKey(setPaletteOpen);

  const { setSplitRatio } = state;
  const { update: updatePrefs } = core.prefs;
  const onSidebarDrag = useCallback(
    (dx: number) => updatePrefs('sidebarWidth', (width) => nextSidebarWidth(Number(width), dx)),
    [updatePrefs],
  );
  const onSplitDrag = useCallback((dx: number) => setSplitRatio((ratio) => nextSplitRatio(ratio, dx)), [setSplitRatio]);

  return { content, commands, findBar, shortcutActions, snippets, setSnippets, assets, setAssets, onSidebarDrag, onSplitDrag };
}

export type WritingWiring = ReturnType<typeof useWritingWiring>;

/** The writing mode's toolbar, status bar and panes; the platform bar comes from delivery. */
export function writingViews(core: ShellCore, documents: DocumentWiring, writing: WritingWiring, writingBar: ReactNode) {
  const { state, derived, prefs, editor, activeViewMode, edits, platform } = core;
  const { content, commands, findBar, snippets, setSnippets, assets } = writing;
  const { flow, panesHeld } = documents;
  return {
    toolbar: (
      <Toolbar
        config={core.toolbarConfig}
        actions={commands}
        onToggleItem={content.toggleToolbarItem}
        emojiPanel={<EmojiPicker onPick={(emoji) => content.applyEdit((t, s) => insertAtSelection(t, s, emoji))} />}
        fontSettings={
          <DisplaySettings
            prefs={prefs.prefs}
            update={prefs.update}
            highlightThemeId={state.highlightThemeId}
            onPickHighlight={(id) => {
              saveHighlightThemeId(id);
              state.setHighlightThemeId(id);
            }}
            open={state.displaySettingsOpen}
            onToggle={() => state.setDisplaySettingsOpen((open) => !open)}
            onClose={() => state.setDisplaySettingsOpen(false)}
          />
        }
        extras={writingBar}
      />
    ),
    statusBar: (
      <StatusBar
        path={state.filePath}
        name={derived.fileName}
        dirty={derived.dirty}
        chars={derived.wordCount.total}
        savedAt={state.savedAt}
        status={core.statusLine.status}
        mode={activeViewMode}
        onModeChange={state.setMode}
      />
    ),
    writing: {
      editorPane: (
        <EditorPane
          doc={state.doc}
          onChange={edits.commitTyped}
          prefs={prefs.prefs}
          editor={editor}
          findOpen={findBar !== null}
          findBar={findBar}
          onCopySource={() => void content.copyMarkdownSource()}
        />
      ),
      previewPane: panesHeld ? null : (
        <PreviewPane
          key={flow.documentSerial}
          html={derived.previewHtml}
          plan={derived.previewPlan}
          source={derived.writingHtmlSource}
          fileName={derived.fileName}
          highlightThemeId={state.highlightThemeId}
          platformName={platform.adapter.def.name}
          onCopy={() => void content.copyForPlatform(platform.platformId, 'writing')}
        />
      ),
      sidebar: panesHeld ? null : (
        <WritingSidebar
          doc={state.doc}
          filePath={state.filePath}
          recent={state.recent}
          setRecent={state.setRecent}
          favorites={state.favorites}
          setFavorites={state.setFavorites}
          versions={state.versions}
          setVersions={state.setVersions}
          snippets={snippets}
          setSnippets={setSnippets}
          assets={assets}
          setAssetPicker={state.setAssetPicker}
          flow={flow}
          content={content}
        />
      ),
      viewMode: activeViewMode,
      sidebarOpen: state.sidebarOpen,
      sidebarWidth: prefs.prefs.sidebarWidth,
      onSidebarDrag: writing.onSidebarDrag,
      onSplitDrag: writing.onSplitDrag,
      splitRatio: state.splitRatio,
    },
  } satisfies Partial<AppFrameProps>;
}
