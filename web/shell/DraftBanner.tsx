// The strips under the toolbar that speak of drafts: the one on screen was
// restored, or others wait in storage. Tinted over the surface token, so they
// read in either theme.
import type { StoredDraft } from './drafts';
import { defaultFileName, fileBaseName } from './recentFiles';

/** A strip, also the stand-in that keeps its place (AppFrame). */
export const stripClass = 'flex h-9 shrink-0 items-center gap-3 border-b border-amber-500/40 bg-amber-400/15 px-3 text-xs text-ink';
const buttonClass = 'rounded-md border border-amber-500/50 bg-surface px-2 py-0.5 hover:bg-amber-400/20';

export const restoredDraftText = '上次关掉时还有没保存的改动，已经给你恢复了。';

export function DraftBanner({ onDismiss, onDiscard }: { onDismiss: () => void; onDiscard?: () => void }) {
  return (
    <div className={stripClass} data-testid="draft-banner">
      <span className="min-w-0 flex-1 truncate">{restoredDraftText}</span>
      <button type="button" className={buttonClass} onClick={onDismiss}>
        知道了
      </button>
      {onDiscard && (
        <button type="button" className={buttonClass} onClick={onDiscard}>
          丢掉这份
        </button>
      )}
    </div>
  );
}

export function draftDisplayName({ draft }: StoredDraft): string {
  if (draft.name !== '') return draft.name;
  return draft.path ? fileBaseName(draft.path) : defaultFileName;
}

export function waitingDraftsText(list: readonly StoredDraft[]): string {
  const name = draftDisplayName(list[0]);
  return list.length === 1 ? `还有一份没保存的草稿：${name}` : `还有 ${list.length} 份没保存的草稿，最近的一份：${name}`;
}

export interface WaitingDraftsBannerProps {
  /** Newest first; the strip offers the first. */
  drafts: readonly StoredDraft[];
  onOpen: (draft: StoredDraft) => void;
  onRemove: (draft: StoredDraft) => void;
}

export function WaitingDraftsBanner({ drafts, onOpen, onRemove }: WaitingDraftsBannerProps) {
  if (drafts.length === 0) return null;
  const first = drafts[0];
  return (
    <div className={stripClass} data-testid="waiting-drafts">
      <span className="min-w-0 flex-1 truncate" title={first.draft.path ?? undefined}>
        {waitingDraftsText(drafts)}
      </span>
      <button type="button" className={buttonClass} onClick={() => onOpen(first)}>
        打开草稿
      </button>
      <button type="button" className={buttonClass} onClick={() => onRemove(first)}>
        删除草稿
      </button>
    </div>
  );
}
