// The asset library dialog while a request to open it stands: a pick applies
// the asset in the mode it was opened in and closes the dialog.
import type { Dispatch, SetStateAction } from 'react';
import { AssetLibraryDialog } from '../writing/assets/AssetLibraryDialog';
import type { Asset } from '../writing/assets/assets';
import type { AssetPicker } from './appState';
import type { ContentOperations } from './contentOperations';

export interface AssetPickerMountProps {
  picker: AssetPicker | null;
  setPicker: Dispatch<SetStateAction<AssetPicker | null>>;
  assets: Asset[];
  doc: string;
  content: Pick<ContentOperations, 'applyAsset' | 'deleteAsset' | 'saveAsAsset'>;
}

export function AssetPickerMount({ picker, setPicker, assets, doc, content }: AssetPickerMountProps) {
  if (!picker) return null;
  const close = () => setPicker(null);
  return (
    <AssetLibraryDialog
      assets={assets}
      initialKind={picker.kind}
      currentMarkdown={doc}
      onPick={(asset) => void content.applyAsset(asset, picker.mode).finally(close)}
      onDelete={(asset) => void content.deleteAsset(asset)}
      onCreate={content.saveAsAsset}
      onClose={close}
    />
  );
}
