// The asset module: the library's assets, one click each to append one to
// the document.
import { assetKindLabels, type Asset } from '../../writing/assets/assets';

export interface AssetListBodyProps {
  assets: readonly Asset[];
  openAssetPicker: () => void;
  applyAsset: (asset: Asset, mode: 'canvas') => void;
}

export function AssetListBody({ assets, openAssetPicker, applyAsset }: AssetListBodyProps) {
  return (
    <div className="flex h-full flex-col text-xs" data-module-body="assets">
      <div className="flex items-center justify-between border-b border-border px-2 py-1 text-ink-muted">
        <span>资产 {assets.length}</span>
        <button type="button" className="rounded px-1.5 py-0.5 text-ink hover:bg-surface-muted" onClick={openAssetPicker}>
          全部
        </button>
      </div>
      <div className="min-h-0 flex-1 overflow-y-auto p-1">
        {assets.length === 0 ? (
          <p className="p-2 text-ink-muted">还没有资产。点「全部」打开资产库，把常用段落另存为资产。</p>
        ) : (
          assets.map((asset) => (
            <button
              key={asset.id}
              type="button"
              title="点一下插到推文编辑区"
              className="block w-full rounded px-2 py-1 text-left hover:bg-surface-muted"
              onClick={() => applyAsset(asset, 'canvas')}
            >
              <span className="block truncate text-ink">{asset.name}</span>
              <span className="block truncate text-[10px] text-ink-muted">
                {assetKindLabels[asset.kind] ?? asset.kind} · {asset.category}
              </span>
            </button>
          ))
        )}
      </div>
    </div>
  );
}
