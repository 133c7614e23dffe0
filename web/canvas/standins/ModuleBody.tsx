// Stand-in for the module bodies that the block and conversion code brings:
// the title of each module, and for an image module its picture or the empty
// slot. The real bodies take the same props and replace this file without a
// change to the board.

import { memo } from 'react';
import { hostAdapter } from '../../host/hostAdapter';
import type { CanvasModule } from '../model/index';

export interface ModuleBodyProps {
  module: CanvasModule;
  /** Asks the App to pick a picture for an image module. */
  onPickImage?: (module: CanvasModule) => void;
}

export const ModuleBody = memo(function ModuleBody({ module, onPickImage }: ModuleBodyProps) {
  if (module.kind === 'image') return <ImageModuleBody module={module} onPickImage={onPickImage} />;
  return (
    <div data-module-body={module.kind} className="flex h-full items-center justify-center p-3 text-sm text-ink-muted">
      {module.title}
    </div>
  );
});

export function ImageModuleBody({ module, onPickImage }: ModuleBodyProps) {
  const src = typeof module.src === 'string' ? module.src : '';
  if (src === '') {
    return (
      <div data-module-body="image" data-image-slot="empty" className="flex h-full flex-col items-center justify-center gap-2 p-3 text-center text-xs text-ink-muted">
        <span aria-hidden="true" className="text-2xl">🖼</span>
        <span>把图片文件拖到画布上，</span>
        <span>或双击这里选一张</span>
        <button
          type="button"
          className="rounded-md bg-accent px-2.5 py-1 text-accent-ink"
          onClick={() => onPickImage?.(module)}
        >
          选择图片…
        </button>
      </div>
    );
  }
  return (
    <div data-module-body="image" className="image-checker h-full w-full">
      <img className="h-full w-full object-contain" src={hostAdapter.resolveAsset(src)} alt={module.alt ?? module.title} draggable={false} />
    </div>
  );
}
