// The body of an image module: an empty slot that asks for a picture, the
// picture itself, or, when it cannot be loaded, the path it was looked for at.
import { useState, type SyntheticEvent } from 'react';
import type { CanvasModule } from '../../canvas/model';
import { displayImageSrc } from '../imageSource';

export interface ImageModuleBodyProps {
  module: CanvasModule;
  onPickImage: () => void;
  /** Called with the picture's natural size once it has loaded, in pixels. */
  onNaturalSize: (width: number, height: number) => void;
}

/** What the name badge shows: the last path segment, or the whole address when that is empty. */
export function imageBadgeName(src: string): string {
  const cut = Math.max(src.lastIndexOf('/'), src.lastIndexOf('\\'));
  const name = src.slice(cut + 1);
  return name === '' ? src : name;
}

const centred = 'flex h-full w-full flex-col items-center justify-center gap-2 p-3 text-center text-xs text-ink-muted';
const buttonClass = 'rounded-md border border-border bg-surface px-2.5 py-1 text-xs text-ink hover:bg-surface-muted';

export function ImageModuleBody({ module, onPickImage, onNaturalSize }: ImageModuleBodyProps) {
  const src = module.src ?? '';
  const [failed, setFailed] = useState(false);
  // A new address is tried at once (the flag is reset while rendering, so
  // the failure view never shows for it).
  const [flagSrc, setFlagSrc] = useState(src);
  if (flagSrc !== src) {
    setFlagSrc(src);
    setFailed(false);
  }

  if (src === '') {
    return (
      <div className={centred} data-image-view="empty" onDoubleClick={onPickImage}>
        <span className="text-2xl" aria-hidden="true">
          🖼
        </span>
        <span>
          把图片文件拖到画布上，
          <br />
          或双击这里选一张
        </span>
        <button type="button" className={buttonClass} onClick={onPickImage}>
          选择图片…
        </button>
      </div>
    );
  }

  if (failed) {
    return (
      <div className={centred} data-image-view="failed">
        <span className="text-2xl" aria-hidden="true">
          🖼
        </span>
        <span>
          图片加载失败，可能已被移动或删除
          <br />
          <span className="break-all text-[10px]">{src}</span>
        </span>
        <button type="button" className={buttonClass} onClick={onPickImage}>
          更换图片…
        </button>
      </div>
    );
  }

  const onLoad = (event: SyntheticEvent<HTMLImageElement>) => {
    setFailed(false);
    onNaturalSize(event.currentTarget.naturalWidth, event.currentTarget.naturalHeight);
  };
  return (
    <div className="relative h-full w-full overflow-hidden" title="双击换图" data-image-view="picture" onDoubleClick={onPickImage}>
      <div
        className="image-checker absolute inset-0"
        style={{
          backgroundColor: 'var(--color-surface-muted, #e5e7eb)',
          backgroundImage:
            'linear-gradient(45deg, rgba(0,0,0,.06) 25%, transparent 25%, transparent 75%, rgba(0,0,0,.06) 75%), linear-gradient(45deg, rgba(0,0,0,.06) 25%, transparent 25%, transparent 75%, rgba(0,0,0,.06) 75%)',
          backgroundSize: '16px 16px',
          backgroundPosition: '0 0, 8px 8px',
        }}
      />
      <img
        key={src}
        className="relative h-full w-full object-contain"
        src={displayImageSrc(src)}
        alt={module.alt || module.title}
        draggable={false}
        onLoad={onLoad}
        onError={() => setFailed(true)}
      />
      <span className="image-name-badge absolute bottom-1.5 left-1.5 max-w-[80%] truncate rounded-full bg-black/55 px-2 py-0.5 text-[10px] text-white">
        {imageBadgeName(src)}
      </span>
    </div>
  );
}
