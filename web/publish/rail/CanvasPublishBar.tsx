// The publish rail of publish mode: a bar of its own above the workspace,
// with the article's image figures.
import type { ExportKind } from './exportKinds';
import { ExportMenu, keepFocus } from './ExportMenu';
import { PlatformPicker } from './PlatformPicker';
import { copyButtonLabel } from './WritingPublishBar';

export interface CanvasPublishBarProps {
  platformId: string;
  totalChars: number;
  imageCount: number;
  localImageCount: number;
  isMarkdownDelivery: boolean;
  onPickPlatform: (id: string) => void;
  onCopy: () => void;
  onExport: (kind: ExportKind) => void;
}

export function CanvasPublishBar(props: CanvasPublishBarProps) {
  const { imageCount, localImageCount } = props;
  const local = localImageCount > 0;
  return (
    <div className="flex h-9 shrink-0 items-center gap-2 border-b border-border px-3" data-testid="canvas-publish-bar">
      <span className="text-xs font-medium text-ink">推文产物</span>
      <PlatformPicker currentId={props.platformId} totalChars={props.totalChars} compact onPick={props.onPickPlatform} />
      <span
        data-testid="publish-images"
        title={local ? `${localImageCount} 张图还是本地路径，公众号编辑器取不到` : '图都是 https 链接，可以直接贴'}
        className={`whitespace-nowrap text-xs ${local ? 'text-amber-600' : 'text-ink-muted'}`}
      >
        {`${imageCount} 图 · ${localImageCount} 本地`}
      </span>
      <button
        type="button"
        className="h-6 rounded-md bg-accent px-2.5 text-xs font-medium text-accent-ink hover:opacity-90"
        onMouseDown={keepFocus}
        onClick={props.onCopy}
      >
        {copyButtonLabel(props.isMarkdownDelivery)}
      </button>
      <ExportMenu compact onPick={props.onExport} />
    </div>
  );
}
