// The writing sidebar wired to the root component's state and operations.
// Mounted only while the sidebar shows, so the outline is worked out only then.
import { useCallback, useRef, type Dispatch, type SetStateAction } from 'react';
import type { Asset } from '../writing/assets/assets';
import { useOutline } from '../writing/outline/useOutline';
import { Sidebar } from '../writing/sidebar/Sidebar';
import { removeSnippet, type CodeSnippet } from '../writing/snippets/snippets';
import { deleteLocalVersion, type LocalVersion } from '../writing/versions';
import type { AssetPicker } from './appState';
import type { ContentOperations } from './contentOperations';
import type { DocumentFlow } from './documentFlow';
import { clearRecentFiles, removeRecentFile, toggleFavorite, type FavoriteFile, type RecentFile } from './recentFiles';

export interface WritingSidebarProps {
  doc: string;
  filePath: string | null;
  recent: RecentFile[];
  setRecent: (list: RecentFile[]) => void;
  favorites: FavoriteFile[];
  setFavorites: (list: FavoriteFile[]) => void;
  versions: LocalVersion[];
  setVersions: (list: LocalVersion[]) => void;
  snippets: CodeSnippet[];
  setSnippets: (list: CodeSnippet[]) => void;
  assets: Asset[];
  setAssetPicker: Dispatch<SetStateAction<AssetPicker | null>>;
  flow: Pick<DocumentFlow, 'openRecentFile' | 'restoreLocalVersion'>;
  content: Pick<ContentOperations, 'applyAsset' | 'jumpToOffset' | 'insertSnippet' | 'saveSelectionAsSnippet'>;
}

export function WritingSidebar(p: WritingSidebarProps) {
  const outline = useOutline(p.doc);
  // One callback for the whole run, so the outline's rows need not be drawn again for it.
  const jump = useRef(p.content.jumpToOffset);
  jump.current = p.content.jumpToOffset;
  const onJumpTo = useCallback((offset: number) => jump.current(offset), []);
  return (
    <Sidebar
      activePath={p.filePath}
      recent={p.recent}
      favorites={p.favorites}
      favoritePaths={new Set(p.favorites.map((f) => f.path))}
      templates={p.assets.filter((a) => a.kind === 'template')}
      outline={outline}
      versions={p.versions}
      snippets={p.snippets}
      onOpen={(path) => void p.flow.openRecentFile(path)}
      onRemoveRecent={(path) => p.setRecent(removeRecentFile(path))}
      onClearRecent={() => p.setRecent(clearRecentFiles())}
      onToggleFavorite={(path) => p.setFavorites(toggleFavorite(path))}
      onPickTemplate={(asset) => void p.content.applyAsset(asset, 'writing')}
      onOpenAssets={() => p.setAssetPicker({ mode: 'writing', kind: 'template' })}
      onJumpTo={onJumpTo}
      onRestoreVersion={p.flow.restoreLocalVersion}
      onDropVersion={(at) => p.setVersions(deleteLocalVersion(p.filePath, at))}
      onInsertSnippet={p.content.insertSnippet}
      onSaveSelectionAsSnippet={p.content.saveSelectionAsSnippet}
      onRemoveSnippet={(id) => p.setSnippets(removeSnippet(id))}
    />
  );
}
