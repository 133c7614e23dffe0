// What a canvas module shows inside its frame, by its kind. The bodies hold
// no document state: block edits go back to the shell as new document text,
// notes and fitted image heights into the workspace.
import { useCallback, type Dispatch, type SetStateAction } from 'react';
import { serializeBlocks, type Block } from '../../blocks';
import type { CanvasModule, Workspace } from '../../canvas/model';
import { BlockListEditor } from '../blockEditor/BlockListEditor';
import type { Asset, AssetMode } from '../../writing/assets/assets';
import { AssetListBody } from './AssetListBody';
import { imageHeightUpdate } from './fitImageHeight';
import { ImageModuleBody } from './ImageModuleBody';

export interface ModuleBodyProps {
  module: CanvasModule;
  /** The document as `parseBlocks` reads its current text. */
  blocks: readonly Block[];
  canvasSelectedId: string | null;
  setCanvasSelectedId: (id: string | null) => void;
  commitDoc: (text: string) => void;
  openAssetPicker: () => void;
  /** Absent: the editor offers no picture choice for a block. */
  handlePickImageForBlock?: () => void;
  workspace: Workspace;
  setWorkspace: Dispatch<SetStateAction<Workspace>>;
  setAiPanelOpen: (open: boolean) => void;
  replaceCanvasImage: (module: CanvasModule) => void;
  assets: readonly Asset[];
  applyAsset: (asset: Asset, mode: AssetMode) => void;
  /**
   * True while the canvas has this module in inside editing: the block
   * editor's Delete key then acts from anywhere in the window. Otherwise it
   * acts only on key presses inside the editor, so one press never removes
   * a canvas module and a block together.
   */
  editingInside?: boolean;
}

export function ModuleBody(props: ModuleBodyProps) {
  const { module } = props;
  switch (module.kind) {
    case 'editor':
      return <EditorModuleBody {...props} />;
    case 'notes':
      return <NotesModuleBody workspace={props.workspace} setWorkspace={props.setWorkspace} />;
    case 'ai':
      return <AiModuleBody setAiPanelOpen={props.setAiPanelOpen} />;
    case 'image':
      return <ImageModule module={module} setWorkspace={props.setWorkspace} replaceCanvasImage={props.replaceCanvasImage} />;
    default:
      return <AssetListBody assets={props.assets} openAssetPicker={props.openAssetPicker} applyAsset={props.applyAsset} />;
  }
}

export type EditorModuleBodyProps = Pick<
  ModuleBodyProps,
  'blocks' | 'canvasSelectedId' | 'setCanvasSelectedId' | 'commitDoc' | 'openAssetPicker' | 'editingInside' | 'handlePickImageForBlock'
>;

/** The editor module's body: the block editor over the document. */
export function EditorModuleBody({ blocks, canvasSelectedId, setCanvasSelectedId, commitDoc, openAssetPicker, handlePickImageForBlock, editingInside }: EditorModuleBodyProps) {
  const onChange = useCallback((next: readonly Block[]) => commitDoc(serializeBlocks(next)), [commitDoc]);
  return (
    <BlockListEditor
      blocks={blocks}
      selectedId={canvasSelectedId}
      onSelect={setCanvasSelectedId}
      onChange={onChange}
      onOpenAssets={openAssetPicker}
      onPickImageForBlock={handlePickImageForBlock && (() => handlePickImageForBlock())}
      deleteKeyActive={editingInside === true}
    />
  );
}

function NotesModuleBody({ workspace, setWorkspace }: Pick<ModuleBodyProps, 'workspace' | 'setWorkspace'>) {
  return (
    <textarea
      className="block h-full w-full resize-none bg-transparent p-3 text-sm leading-6 text-ink outline-none"
      placeholder="随手记：这稿发给谁、什么时候发"
      value={workspace.notes}
      data-module-body="notes"
      onChange={(event) => {
        const notes = event.target.value;
        // On the latest workspace: a picture fitting its module may have changed it since this render.
        setWorkspace((latest) => ({ ...latest, notes }));
      }}
    />
  );
}

function AiModuleBody({ setAiPanelOpen }: Pick<ModuleBodyProps, 'setAiPanelOpen'>) {
  return (
    <div className="flex h-full flex-col gap-2 p-3 text-xs leading-5 text-ink-muted" data-module-body="ai">
      <p>出图由本机 ComfyUI + Ollama 完成，Vel只负责下命令、收产物。 环境不具备时面板会直说缺什么，不会闷声失败。</p>
      <button
        type="button"
        className="self-start rounded-md border border-border bg-surface px-2.5 py-1 text-ink hover:bg-surface-muted"
        onClick={() => setAiPanelOpen(true)}
      >
        打开 AI 出图
      </button>
      <p>出好的图在面板「产物」页点「插入正文」，会直接落到画布的推文编辑区。</p>
    </div>
  );
}

function ImageModule({ module, setWorkspace, replaceCanvasImage }: Pick<ModuleBodyProps, 'module' | 'setWorkspace' | 'replaceCanvasImage'>) {
  return (
    <ImageModuleBody
      module={module}
      onPickImage={() => replaceCanvasImage(module)}
      onNaturalSize={(width, height) => {
        const update = imageHeightUpdate(module, width, height);
        if (update) setWorkspace(update);
      }}
    />
  );
}
