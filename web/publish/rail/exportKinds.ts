// The rows of the export menu and the sections of the platform picker.

export type ExportKind = 'html' | 'pdf' | 'png' | 'link';

/** The document in the text editor, or the block document of publish mode. */
export type ExportSource = 'writing' | 'canvas';

export interface ExportKindRow {
  id: ExportKind;
  label: string;
  hint: string;
}

export const exportKinds: readonly ExportKindRow[] = Object.freeze([
  { id: 'html', label: '整篇 HTML', hint: '带内联样式与高亮主题的单文件网页' },
  { id: 'pdf', label: '整篇 PDF', hint: '走系统打印对话框，选「打印到文件」存成 PDF' },
  { id: 'png', label: '整篇长图', hint: '整篇光栅化成一张 PNG（外链图片不会被打进去）' },
  { id: 'link', label: '分享链接', hint: '把整页上传到你自己的链接服务，换回一个短链接' },
]);

export interface DeliveryGroup {
  delivery: 'html' | 'markdown';
  heading: string;
}

export const deliveryGroups: readonly DeliveryGroup[] = Object.freeze([
  { delivery: 'html', heading: '排版 HTML · 富文本后台' },
  { delivery: 'markdown', heading: 'Markdown 源码 · 源码编辑器' },
]);

/** A picker row's label against the platform's limit. */
export interface LimitLabel {
  text: string;
  over: boolean;
}

export function limitLabel(maxChars: number | null, totalChars: number): LimitLabel {
  if (maxChars === null) return { text: '不限字数', over: false };
  if (totalChars > maxChars) return { text: `超 ${totalChars - maxChars}`, over: true };
  return { text: `${maxChars} 字`, over: false };
}

/** The writing bar's count, with the excess only when over a limit. */
export function countLabel(totalChars: number, limit: number | null): LimitLabel {
  if (limit !== null && totalChars > limit) return { text: `${totalChars} 字 · 超 ${totalChars - limit}`, over: true };
  return { text: `${totalChars} 字`, over: false };
}
