// The versions panel: save the layout and camera as a version, go back to one
// in the chosen mode, rename and delete versions, reach the templates. It
// keeps no copy of the list; every opening starts with an empty name box, no
// rename and the mode "all".

import { useRef, useState } from 'react';
import {
  canRestoreVersion,
  formatShortTime,
  restoreModeHints,
  restoreModeLabels,
  restoreModes,
  versionSummary,
  versionTitleLimit,
  type CanvasVersion,
  type RestoreMode,
} from '../model/index';
import { LimitedInput } from '../views/LimitedInput';
import { keepPress } from './ContentIndex';
import { usePanelDismiss } from './usePanelDismiss';
import { useRenaming } from './useRenaming';

export interface VersionsPanelProps {
  /** Newest first. */
  versions: CanvasVersion[];
  limit: number;
  currentLabel: string;
  onCapture: (title: string) => void;
  onRestore: (version: CanvasVersion, mode: RestoreMode) => void;
  onDelete: (id: string) => void;
  onRename: (id: string, text: string) => void;
  onSaveTemplate?: () => void;
  onOpenTemplates?: () => void;
  onClose: () => void;
}

const smallButton = 'shrink-0 rounded border border-border px-1.5 py-0.5 text-[11px] text-ink hover:bg-surface-muted';

export function VersionsPanel(props: VersionsPanelProps) {
  const { versions, limit } = props;
  const [name, setName] = useState('');
  const [mode, setMode] = useState<RestoreMode>('all');
  const root = useRef<HTMLDivElement | null>(null);
  const latest = useRef(props);
  latest.current = props;
  const renaming = useRenaming<string>((id, text) => latest.current.onRename(id, text));
  usePanelDismiss({ root, panel: 'versions', cancelRename: renaming.cancel, onClose: props.onClose });

  const full = versions.length >= limit;
  // The board refuses a save at the limit with its notice; the box empties all the same.
  const capture = () => {
    props.onCapture(name);
    setName('');
  };

  return (
    <div
      ref={root}
      data-version-panel=""
      className="absolute left-3 top-12 z-40 w-72 rounded-lg border border-border bg-surface/95 p-2 text-xs text-ink shadow-lg backdrop-blur"
      {...keepPress}
    >
      <div className="mb-1 flex items-center text-[11px] text-ink-muted">
        <span>版本</span>
        <span className="flex-1" />
        <span className="tabular-nums" data-version-count="">
          {versions.length}/{limit}
        </span>
      </div>
      <div className="flex items-center gap-1">
        <LimitedInput
          data-version-name=""
          className="min-w-0 flex-1 rounded border border-border bg-surface px-1.5 py-0.5 text-xs text-ink outline-none focus:border-accent"
          placeholder="版本名，例：改版前 / 客户定稿"
          value={name}
          limit={versionTitleLimit}
          onText={setName}
          onKeyDown={(event) => {
            if (event.key === 'Enter') {
              event.preventDefault();
              capture();
            }
          }}
        />
        <button
          type="button"
          data-version-save=""
          className={`${smallButton} disabled:cursor-not-allowed disabled:opacity-40`}
          title={`把当前布局与镜头（${props.currentLabel}）存成一版，不填名字就用时间`}
          disabled={full}
          onClick={capture}
        >
          ＋ 存
        </button>
      </div>
      <div className="mt-1 flex items-center gap-1" title={restoreModeHints[mode]}>
        <span className="text-[11px] text-ink-muted">回去时：</span>
        {restoreModes.map((m) => (
          <button
            key={m}
            type="button"
            data-version-mode={m}
            aria-pressed={m === mode}
            title={restoreModeHints[m]}
            className={`rounded px-1.5 py-0.5 text-[11px] ${m === mode ? 'bg-accent text-accent-ink' : 'text-ink hover:bg-surface-muted'}`}
            onClick={() => setMode(m)}
          >
            {restoreModeLabels[m]}
          </button>
        ))}
      </div>
      <div className="mt-1 max-h-64 overflow-y-auto">
        {versions.length === 0 ? (
          <div className="px-1 py-2 text-ink-muted">还没有版本。摆好一版先按「＋ 存」，之后怎么试都能退回这一版。</div>
        ) : (
          versions.map((version, index) => {
            const time = formatShortTime(version.at);
            const summary = versionSummary(version);
            const restorable = canRestoreVersion(version, mode);
            return (
              <div key={`${version.id}:${index}`} data-version-id={version.id} className="flex items-center gap-1 rounded px-1 py-0.5 hover:bg-surface-muted">
                <div className="min-w-0 flex-1">
                  {renaming.target === version.id ? (
                    <LimitedInput
                      autoFocus
                      data-version-rename=""
                      className="w-full rounded border border-accent bg-surface px-1 text-xs text-ink outline-none"
                      value={renaming.text}
                      limit={versionTitleLimit}
                      onText={renaming.setText}
                      onBlur={renaming.commit}
                      onKeyDown={(event) => {
                        if (event.key === 'Enter') {
                          event.preventDefault();
                          renaming.commit();
                        }
                      }}
                    />
                  ) : (
                    <div className="truncate" title={`${version.title}（双击改名）`} onDoubleClick={() => renaming.start(version.id, version.title)}>
                      {version.title}
                    </div>
                  )}
                  <div className="text-[10px] tabular-nums text-ink-muted">{version.title === time ? summary : `${time} · ${summary}`}</div>
                </div>
                <button
                  type="button"
                  data-version-restore=""
                  className={`${smallButton} disabled:cursor-not-allowed disabled:line-through disabled:opacity-40`}
                  disabled={!restorable}
                  title={restorable ? `${restoreModeLabels[mode]}：${version.title}` : '这一版只有镜头，回不了布局（换「只回镜头」再按）'}
                  onClick={() => props.onRestore(version, mode)}
                >
                  回去
                </button>
                <button
                  type="button"
                  data-version-delete=""
                  className="shrink-0 px-1 text-ink-muted hover:text-red-600"
                  title={`删除这一版：${version.title}`}
                  onClick={() => props.onDelete(version.id)}
                >
                  ✕
                </button>
              </div>
            );
          })
        )}
      </div>
      <div className="mt-1 text-[10px] text-ink-muted">版本只记布局与镜头，不存正文 · 双击名字改名 · 上限 {limit} 版</div>
      <div className="mt-2 flex flex-wrap items-center gap-1 border-t border-border pt-2 text-[11px] text-ink-muted">
        <span>只想换个摆法、不想记成一版？</span>
        {props.onOpenTemplates && (
          <button type="button" className={smallButton} title="打开「版式」：现成的布局模板，套一下就换摆法" onClick={props.onOpenTemplates}>
            看版式
          </button>
        )}
        {props.onSaveTemplate && (
          <button type="button" className={smallButton} title="把当前布局存成版式，以后能套到任何一屏" onClick={props.onSaveTemplate}>
            存成版式
          </button>
        )}
      </div>
    </div>
  );
}
