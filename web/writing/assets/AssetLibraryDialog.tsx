// The template and style library: search, kind and category filters, one card
// per asset with a short preview, and the form that saves the current text as
// a new asset. Made anew at every opening; the list follows the shell's.
import { useEffect, useRef, useState } from 'react';
import { useModalLayer } from '../../shell/modal';
import { assetCategories, assetKindLabels, assetStats, searchAssets, type Asset, type AssetForm, type AssetKind } from './assets';

export type AssetKindFilter = 'all' | AssetKind;

export interface AssetLibraryDialogProps {
  assets: Asset[];
  initialKind: AssetKindFilter;
  /** The current document text: what the save form stores. */
  currentMarkdown: string;
  onPick: (asset: Asset) => void;
  onDelete: (asset: Asset) => void;
  onCreate: (form: AssetForm) => void;
  onClose: () => void;
}

const kindButtons: { value: AssetKindFilter; label: string }[] = [
  { value: 'all', label: '全部' },
  { value: 'template', label: '模板' },
  { value: 'style', label: '样式' },
];

/** The Markdown with every run of line feeds as one space, cut to 90 units. */
export function assetPreview(markdown: string): string {
  return markdown.replace(/\n+/g, ' ').slice(0, 90);
}

const chip = (active: boolean) =>
  `rounded-full border px-2.5 py-0.5 text-xs ${active ? 'border-accent bg-accent text-accent-ink' : 'border-border text-ink-muted hover:text-ink'}`;

const field =
  'rounded-md border border-border bg-surface px-2.5 py-1.5 text-sm text-ink outline-none focus:border-accent';

export function AssetLibraryDialog({ assets, initialKind, currentMarkdown, onPick, onDelete, onCreate, onClose }: AssetLibraryDialogProps) {
  const [query, setQuery] = useState('');
  const [kind, setKind] = useState<AssetKindFilter>(initialKind);
  const [category, setCategory] = useState<string | null>(null);
  const [formOpen, setFormOpen] = useState(false);
  const [formName, setFormName] = useState('');
  const [formKind, setFormKind] = useState<AssetKind>(initialKind === 'style' ? 'style' : 'template');
  const [formCategory, setFormCategory] = useState('');
  const search = useRef<HTMLInputElement>(null);

  useModalLayer(true, onClose);
  useEffect(() => search.current?.focus(), []);

  const visible = searchAssets(assets, query, kind === 'all' ? undefined : kind).filter(
    (a) => category === null || a.category === category,
  );
  const categories = assetCategories(assets);
  const canSave = currentMarkdown.trim() !== '';

  const save = () => {
    if (!canSave) return;
    onCreate({ name: formName.trim(), kind: formKind, category: formCategory, markdown: currentMarkdown });
    setFormOpen(false);
    setFormName('');
    setFormCategory('');
  };

  return (
    <div
      className="fixed inset-0 z-50 flex items-center justify-center bg-black/40 p-4"
      data-testid="asset-library-backdrop"
      onMouseDown={(event) => {
        if (event.target === event.currentTarget) onClose();
      }}
    >
      <div
        role="dialog"
        aria-modal="true"
        aria-label="资产库"
        className="flex h-[78vh] w-full max-w-[48rem] flex-col rounded-xl border border-border bg-surface text-ink shadow-2xl"
        data-testid="asset-library"
      >
        <div className="flex flex-wrap items-center gap-2 border-b border-border p-3">
          <input
            ref={search}
            className={`${field} w-56`}
            placeholder="搜名称、分类、正文"
            value={query}
            onChange={(event) => setQuery(event.target.value)}
          />
          {kindButtons.map((b) => (
            <button
              key={b.value}
              type="button"
              className={chip(kind === b.value)}
              aria-pressed={kind === b.value}
              onClick={() => {
                setKind(b.value);
                setCategory(null);
              }}
            >
              {b.label}
            </button>
          ))}
          <span className="flex-1" />
          <button type="button" className="rounded-md border border-border px-2.5 py-1 text-xs hover:bg-surface-muted" onClick={() => setFormOpen((v) => !v)}>
            另存为资产
          </button>
          <button type="button" className="rounded-md px-2.5 py-1 text-xs text-ink-muted hover:text-ink" onClick={onClose}>
            关闭
          </button>
        </div>

        {formOpen && (
          <div className="flex flex-wrap items-center gap-2 border-b border-border bg-surface-muted p-3" data-testid="asset-save-form">
            <input className={`${field} w-40`} placeholder="资产名" value={formName} onChange={(event) => setFormName(event.target.value)} />
            <select
              className={field}
              aria-label="资产类型"
              value={formKind}
              onChange={(event) => setFormKind(event.target.value === 'style' ? 'style' : 'template')}
            >
              <option value="template">模板</option>
              <option value="style">样式</option>
            </select>
            <input
              className={`${field} w-44`}
              placeholder="分类，如 技术 / 产品"
              value={formCategory}
              onChange={(event) => setFormCategory(event.target.value)}
            />
            <span className="text-xs text-ink-muted">存的是当前正文</span>
            <button
              type="button"
              className="rounded-md bg-accent px-3 py-1 text-xs text-accent-ink disabled:opacity-40"
              disabled={!canSave}
              onClick={save}
            >
              保存
            </button>
          </div>
        )}

        {categories.length > 0 && (
          <div className="flex flex-wrap gap-1.5 border-b border-border px-3 py-2" data-testid="asset-categories">
            {categories.map((c) => (
              <button key={c} type="button" className={chip(category === c)} aria-pressed={category === c} onClick={() => setCategory(category === c ? null : c)}>
                {c}
              </button>
            ))}
          </div>
        )}

        <div className="min-h-0 flex-1 overflow-y-auto p-3">
          {visible.length === 0 ? (
            <p className="py-8 text-center text-sm text-ink-muted">没有匹配的资产。换个词，或者把当前正文「另存为资产」。</p>
          ) : (
            <div className="grid grid-cols-2 gap-3">
              {visible.map((asset) => (
                <article key={asset.id} className="flex flex-col gap-2 rounded-lg border border-border p-3" data-asset-id={asset.id}>
                  <div className="flex items-center gap-2 text-sm">
                    <span className="min-w-0 truncate font-semibold">{asset.name}</span>
                    <span className="shrink-0 text-[11px] text-ink-muted">{assetKindLabels[asset.kind]}</span>
                    <span className="min-w-0 truncate text-[11px] text-ink-muted">{asset.category}</span>
                    <span className="flex-1" />
                    {!asset.builtin && (
                      <button type="button" className="shrink-0 text-xs text-ink-muted hover:text-red-600" onClick={() => onDelete(asset)}>
                        删除
                      </button>
                    )}
                  </div>
                  <p className="line-clamp-2 break-all text-xs text-ink-muted">{assetPreview(asset.markdown)}</p>
                  <div className="mt-auto flex items-center text-[11px] text-ink-muted">
                    <span className="flex-1">{assetStats(asset)}</span>
                    <button type="button" className="rounded-md bg-accent px-2.5 py-0.5 text-xs text-accent-ink" onClick={() => onPick(asset)}>
                      插入
                    </button>
                  </div>
                </article>
              ))}
            </div>
          )}
        </div>
      </div>
    </div>
  );
}
