// The shell's asset list: built from storage at start and written back per
// kind, once at start (so what was dropped on reading is gone from storage)
// and after every change.
import { useEffect, useState, type Dispatch, type SetStateAction } from 'react';
import { loadUserAssets, mergeWithBuiltinAssets, saveUserAssets, type Asset, type AssetKind } from './assets';

export function initialAssets(): Asset[] {
  return mergeWithBuiltinAssets([...loadUserAssets('template'), ...loadUserAssets('style')]);
}

/** Stores the user assets of each kind in list order; a kind without any as an empty array. */
export function saveAssetList(assets: readonly Asset[]): void {
  for (const kind of ['template', 'style'] as AssetKind[]) {
    saveUserAssets(kind, assets.filter((a) => !a.builtin && a.kind === kind));
  }
}

export interface AssetList {
  assets: Asset[];
  setAssets: Dispatch<SetStateAction<Asset[]>>;
}

export function useAssetList(): AssetList {
  const [assets, setAssets] = useState(initialAssets);
  useEffect(() => saveAssetList(assets), [assets]);
  return { assets, setAssets };
}
