// The root component's operations on the asset library: apply an asset to the
// document (writing: the whole text; canvas: its blocks appended), delete a
// user asset after asking, save the current text as a new asset.
import type { Dispatch, SetStateAction } from 'react';
import { parseBlocks, serializeBlocks } from '../blocks';
import { confirmDialog } from '../host/hostAdapter';
import { assetBlocks, assetNameOf, createAsset, type Asset, type AssetForm, type AssetMode } from '../writing/assets/assets';

export type { AssetMode };

export const replaceWithTemplateQuestion = '用模板换掉当前正文？现有内容会被覆盖。';

export function deleteAssetQuestion(name: string): string {
  return `删掉资产「${name}」？`;
}

export interface AssetOperationsInput {
  /** The live document text. */
  doc: string;
  /** The text differs from the last one read or written. */
  dirty: boolean;
  commitDoc: (text: string) => void;
  /** A replacement of the whole text, as one undo step of its own; `commitDoc` when not given. */
  replaceDoc?: (text: string) => void;
  setStatus: (text: string | null) => void;
  setAssets: Dispatch<SetStateAction<Asset[]>>;
  confirm?: (question: string) => Promise<boolean>;
}

export interface AssetOperations {
  /** Resolves true when the document took the asset. */
  applyAsset: (asset: Asset, mode: AssetMode) => Promise<boolean>;
  /** Resolves true when the asset was removed from the list. */
  deleteAsset: (asset: Asset) => Promise<boolean>;
  saveAsAsset: (form: AssetForm) => void;
}

export function createAssetOperations(input: AssetOperationsInput): AssetOperations {
  const { doc, dirty, commitDoc, setStatus, setAssets } = input;
  const confirm = input.confirm ?? confirmDialog;

  return {
    async applyAsset(asset, mode) {
      if (mode === 'writing') {
        if (doc.trim() !== '' && dirty && !(await confirm(replaceWithTemplateQuestion))) return false;
        (input.replaceDoc ?? commitDoc)(asset.markdown);
        setStatus(`已套用模板 ${asset.name}`);
        return true;
      }
      commitDoc(serializeBlocks([...parseBlocks(doc), ...assetBlocks(asset)]));
      setStatus(`已插入资产 ${asset.name}`);
      return true;
    },
    async deleteAsset(asset) {
      if (!(await confirm(deleteAssetQuestion(asset.name)))) return false;
      setAssets((list) => list.filter((a) => a.id !== asset.id));
      return true;
    },
    saveAsAsset(form) {
      // Numbered against the list as it stands when the update runs.
      setAssets((list) => [...list, createAsset(list, form)]);
      setStatus(`已存为资产 ${assetNameOf(form)}`);
    },
  };
}
