// The publish rail of writing mode, at the right-hand end of the toolbar.
import type { ExportKind } from './exportKinds';
import { countLabel } from './exportKinds';
import { ExportMenu, keepFocus } from './ExportMenu';
import { PlatformPicker } from './PlatformPicker';

export interface WritingPublishBarProps {
  platformId: string;
  platformName: string;
  limit: number | null;
  totalChars: number;
  isMarkdownDelivery: boolean;
  onPickPlatform: (id: string) => void;
  onCopy: () => void;
  onExport: (kind: ExportKind) => void;
}

export function copyButtonLabel(isMarkdownDelivery: boolean): string {
  return isMarkdownDelivery ? '复制源码' : '复制 HTML';
}

export function WritingPublishBar(props: WritingPublishBarProps) {
  const { platformName, limit, totalChars, isMarkdownDelivery } = props;
  const count = countLabel(totalChars, limit);
  return (
    <div className="flex items-center gap-2" data-testid="writing-publish-bar">
      <PlatformPicker currentId={props.platformId} totalChars={totalChars} compact={false} onPick={props.onPickPlatform} />
      <span
        data-testid="publish-count"
        title={limit === null ? '平台不限字数' : `平台上限 ${limit} 字`}
        className={`whitespace-nowrap text-xs ${count.over ? 'font-medium text-red-600' : 'text-ink-muted'}`}
      >
        {count.text}
      </span>
      <button
        type="button"
        title={isMarkdownDelivery ? `${platformName}编辑器直接吃 Markdown，复制源码粘贴即可` : `复制适配${platformName}的内联样式 HTML`}
        className="h-8 rounded-md bg-accent px-3 text-xs font-medium text-accent-ink hover:opacity-90"
        onMouseDown={keepFocus}
        onClick={props.onCopy}
      >
        {copyButtonLabel(isMarkdownDelivery)}
      </button>
      <ExportMenu compact={false} onPick={props.onExport} />
    </div>
  );
}
