// The writing sidebar wired to the root component's state and operations.
// Mounted only while the sidebar shows, so the outline is worked out only then.
import { useMemo, useRef, type Dispatch, type SetStateAction } from 'react';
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
  // The actions read the latest props when they run, so they keep their
  // identity for the whole run and the sidebar is drawn again only when one
  // of its lists changes, not on every keystroke.
  const latest = useRef(p);
  latest.current = p;
  const actions = useMemo(() => {
    const now = () => latest.current;
    return {
      onOpen: (path: string) => void now().flow.openRecentFile(path),
      onRemoveRecent: (path: string) => now().setRecent(removeRecentFile(path)),
      onClearRecent: () => now().setRecent(clearRecentFiles()),
      onToggleFavorite: (path: string) => now().setFavorites(toggleFavorite(path)),
      onPickTemplate: (asset: Asset) => void now().content.applyAsset(asset, 'writing'),
      onOpenAssets: () => now().setAssetPicker({ mode: 'writing', kind: 'template' }),
      onJumpTo: (offset: number) => now().content.jumpToOffset(offset),
      onRestoreVersion: (version: LocalVersion) => now().flow.restoreLocalVersion(version),
      onDropVersion: (at: number) => now().setVersions(deleteLocalVersion(now().filePath, at)),
      onInsertSnippet: (snippet: CodeSnippet) => now().content.insertSnippet(snippet),
      onSaveSelectionAsSnippet: () => now().content.saveSelectionAsSnippet(),
      onRemoveSnippet: (id: string) => now().setSnippets(removeSnippet(id)),
    };
  }, []);
  const { filePath, recent, favorites, assets, versions, snippets } = p;
  const favoritePaths = useMemo(() => new Set(favorites.map((f) => f.path)), [favorites]);
  const templates = useMemo(() => assets.filter((a) => a.kind === 'template'), [assets]);
  return useMemo(
    () => (
      <Sidebar
        activePath={filePath}
        recent={recent}
        favorites={favorites}
        favoritePaths={favoritePaths}
        templates={templates}
        outline={outline}
        versions={versions}
        snippets={snippets}
        {...actions}
      />
    ),
    [filePath, recent, favorites, favoritePaths, templates, outline, versions, snippets, actions],
  );
}
