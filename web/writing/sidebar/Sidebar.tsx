// The left column of writing mode: outline, templates, favourites, recent
// files, local versions and code snippets. A view: every list comes from the
// shell and every action goes back to it.
import { memo, useEffect, useMemo, useState, type ReactNode } from 'react';
import { countWords } from '../../convert';
import type { Asset } from '../assets/assets';
import { assetStats } from '../assets/assets';
import { outlineDepths, outlineLabel, type OutlineEntry } from '../outline/outline';
import { nextSlice } from '../previewPacing';
import type { CodeSnippet } from '../snippets/snippets';
import { formatVersionTime, type LocalVersion } from '../versions';
import type { FavoriteFile, RecentFile } from '../../shell/recentFiles';
import { relativeAge } from './relativeAge';
import { SidebarItem } from './SidebarItem';
import { SidebarAction, SidebarEmpty, SidebarSection } from './SidebarSection';

export interface SidebarProps {
  activePath: string | null;
  recent: RecentFile[];
  favorites: FavoriteFile[];
  favoritePaths: ReadonlySet<string>;
  /** The template-kind assets, built-in and user ones, in library order. */
  templates: Asset[];
  outline: OutlineEntry[];
  versions: LocalVersion[];
  snippets: CodeSnippet[];
  onOpen: (path: string) => void;
  onRemoveRecent: (path: string) => void;
  onClearRecent: () => void;
  onToggleFavorite: (path: string) => void;
  onPickTemplate: (asset: Asset) => void;
  onOpenAssets: () => void;
  onJumpTo: (offset: number) => void;
  onRestoreVersion: (version: LocalVersion) => void;
  onDropVersion: (at: number) => void;
  onInsertSnippet: (snippet: CodeSnippet) => void;
  onSaveSelectionAsSnippet: () => void;
  onRemoveSnippet: (id: string) => void;
}

export const shownTemplates = 8;

function lineCount(text: string): number {
  let n = 1;
  for (let i = text.indexOf('\n'); i !== -1; i = text.indexOf('\n', i + 1)) n++;
  return n;
}

// A two-line row button with an optional delete button shown under the pointer.
function Row(props: {
  first: string;
  second: string;
  title?: string;
  indent?: number;
  onClick: () => void;
  keepFocus?: boolean;
  remove?: { title: string; onClick: () => void };
  testId?: string;
}) {
  return (
    <div className="group/row flex items-center hover:bg-surface" data-testid={props.testId}>
      <button
        type="button"
        className="min-w-0 flex-1 py-1 pr-1 text-left"
        style={{ paddingLeft: props.indent ?? 12 }}
        title={props.title}
        onMouseDown={props.keepFocus ? (event) => event.preventDefault() : undefined}
        onClick={props.onClick}
      >
        <span className="block truncate text-xs text-ink">{props.first}</span>
        <span className="block truncate text-[11px] text-ink-muted">{props.second}</span>
      </button>
      {props.remove && (
        <button
          type="button"
          title={props.remove.title}
          className="shrink-0 px-2 text-xs text-ink-muted opacity-0 hover:text-ink focus-visible:opacity-100 group-hover/row:opacity-100"
          onClick={props.remove.onClick}
        >
          ✕
        </button>
      )}
    </div>
  );
}

function Empty({ children }: { children: ReactNode }) {
  return <SidebarEmpty>{children}</SidebarEmpty>;
}

/** The outline rows drawn at first, and how many more each "再列出" adds. */
export const outlineRowsShown = 500;
/** Outline rows added to the page at a time, the page drawn between. */
export const outlineRowsAtOnce = 50;

// A long document has thousands of headings: the rows are drawn again only
// when the outline itself changes, not on every render of the sidebar. A
// pasted megabyte may hold 70,000 of them, and drawing a button for each held
// the page for minutes; so the list draws a bounded number of rows, says how
// many it leaves out, and draws more a batch at a time when asked. The depths
// are worked out for the rows drawn only: a depth depends on the rows before.
// New rows go on the page fifty at a time, a frame between: the first
// 500 at once cost the engine some 100 ms of script, style and layout in one
// go. A new outline of as many rows only changes their texts.
const OutlineRows = memo(function OutlineRows({ outline, onJumpTo }: Pick<SidebarProps, 'outline' | 'onJumpTo'>) {
  const [limit, setLimit] = useState(outlineRowsShown);
  const [made, setMade] = useState(outlineRowsAtOnce);
  const listed = Math.min(limit, outline.length);
  useEffect(() => {
    if (made < listed) return nextSlice(() => setMade((n) => n + outlineRowsAtOnce), true);
    // Rows a shorter outline took off come back in batches too.
    if (made > Math.max(listed, outlineRowsAtOnce)) setMade(Math.max(listed, outlineRowsAtOnce));
  }, [made, listed]);
  if (outline.length === 0) {
    return (
      <Empty>
        用 <code className="font-mono">#</code> 开头写标题，这里就会出现导航。
      </Empty>
    );
  }
  const drawn = Math.min(listed, made);
  const shown = outline.length > drawn ? outline.slice(0, drawn) : outline;
  const depths = outlineDepths(shown);
  const left = outline.length - listed;
  return (
    <>
      {shown.map((entry, i) => (
        <button
          key={i}
          type="button"
          className="block w-full truncate py-0.5 pr-2 text-left text-xs text-ink hover:bg-surface"
          style={{ paddingLeft: 12 + 12 * depths[i] }}
          title={outlineLabel(entry)}
          data-testid="outline-entry"
          data-offset={entry.offset}
          onClick={() => onJumpTo(entry.offset)}
        >
          {outlineLabel(entry)}
        </button>
      ))}
      {left > 0 && (
        <div className="flex items-center gap-2 px-3 py-1 text-[11px] text-ink-muted" data-testid="outline-more">
          <span>还有 {left} 个标题没列出</span>
          <button type="button" className="text-accent hover:underline" onClick={() => setLimit(listed + outlineRowsShown)}>
            再列出 {Math.min(left, outlineRowsShown)} 个
          </button>
        </div>
      )}
    </>
  );
});

export function Sidebar(p: SidebarProps) {
  // Counted as the status bar counts the document, once per list of versions.
  const versionChars = useMemo(() => p.versions.map((version) => countWords(version.content).total), [p.versions]);
  const moreTemplates = p.templates.length - shownTemplates;
  return (
    <nav className="select-none" aria-label="侧栏" data-testid="sidebar">
      <SidebarSection title="大纲" count={p.outline.length} defaultOpen>
        <OutlineRows outline={p.outline} onJumpTo={p.onJumpTo} />
      </SidebarSection>

      <SidebarSection title="模板" count={p.templates.length} defaultOpen action={<SidebarAction label="全部" onClick={p.onOpenAssets} />}>
        {p.templates.length === 0 ? (
          <Empty>还没有模板。点「全部」打开资产库，把正文另存为模板。</Empty>
        ) : (
          <>
            {p.templates.slice(0, shownTemplates).map((asset) => (
              <Row
                key={asset.id}
                first={asset.name}
                second={`${asset.category} · ${assetStats(asset)}`}
                testId="template-row"
                onClick={() => p.onPickTemplate(asset)}
              />
            ))}
            {moreTemplates > 0 && (
              <button type="button" className="px-3 py-1 text-[11px] text-accent hover:underline" onClick={p.onOpenAssets}>
                还有 {moreTemplates} 个…
              </button>
            )}
          </>
        )}
      </SidebarSection>

      <SidebarSection title="收藏" count={p.favorites.length} defaultOpen>
        {p.favorites.length === 0 ? (
          <Empty>还没有收藏。在下面「最近」里点 ☆ 把常用文稿钉在这里。</Empty>
        ) : (
          p.favorites.map((file) => (
            <SidebarItem
              key={file.path}
              primary={file.name}
              secondary={file.path}
              active={file.path === p.activePath}
              onOpen={() => p.onOpen(file.path)}
              onStar={() => p.onToggleFavorite(file.path)}
              starred
            />
          ))
        )}
      </SidebarSection>

      <SidebarSection
        title="最近"
        count={p.recent.length}
        defaultOpen
        action={p.recent.length > 0 ? <SidebarAction label="清空" onClick={p.onClearRecent} /> : undefined}
      >
        {p.recent.length === 0 ? (
          <Empty>打开过的文件会出现在这里。</Empty>
        ) : (
          p.recent.map((file) => (
            <SidebarItem
              key={file.path}
              primary={file.name}
              secondary={`${relativeAge(file.lastOpenedAt)} · ${file.path}`}
              active={file.path === p.activePath}
              onOpen={() => p.onOpen(file.path)}
              onStar={() => p.onToggleFavorite(file.path)}
              starred={p.favoritePaths.has(file.path)}
              onRemove={() => p.onRemoveRecent(file.path)}
            />
          ))
        )}
      </SidebarSection>

      <SidebarSection
        title="版本"
        count={p.versions.length}
        defaultOpen={false}
        action={p.versions.length > 0 ? <span className="text-[10px] text-ink-muted">点一行回滚</span> : undefined}
      >
        {p.versions.length === 0 ? (
          <Empty>每按一次 Ctrl+S 留一份快照，最多 20 份。回滚会覆盖当前正文。</Empty>
        ) : (
          p.versions.map((version, i) => (
            <Row
              key={`${version.at}-${i}`}
              first={formatVersionTime(version.at)}
              second={`${versionChars[i]} 字 · ${lineCount(version.content)} 行`}
              testId="version-row"
              onClick={() => p.onRestoreVersion(version)}
              remove={{ title: '删掉这一版', onClick: () => p.onDropVersion(version.at) }}
            />
          ))
        )}
      </SidebarSection>

      <SidebarSection
        title="代码片段"
        count={p.snippets.length}
        defaultOpen={false}
        action={<SidebarAction label="存选区" title="把当前选中的代码存成片段" onClick={p.onSaveSelectionAsSnippet} keepFocus />}
      >
        {p.snippets.length === 0 ? (
          <Empty>选中一段代码，点「存选区」存起来；之后点一下就插回正文。</Empty>
        ) : (
          p.snippets.map((snippet) => (
            <Row
              key={snippet.id}
              first={snippet.name}
              second={`${snippet.lang === '' ? 'text' : snippet.lang} · ${snippet.code.length} 字`}
              title="插到正文里"
              testId="snippet-row"
              keepFocus
              onClick={() => p.onInsertSnippet(snippet)}
              remove={{ title: '删掉这个片段', onClick: () => p.onRemoveSnippet(snippet.id) }}
            />
          ))
        )}
      </SidebarSection>
    </nav>
  );
}
