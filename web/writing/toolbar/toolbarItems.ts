// The 32 items the writing toolbar can show, in display order, in five
// groups. An item's id is also the id of its document command.
export type ToolbarGroup = 'file' | 'edit' | 'format' | 'insert' | 'view';

export interface ToolbarItem {
  /** Also the command id. */
  id: string;
  /** The tooltip and accessible name. */
  label: string;
  /** The button's face. */
  glyph: string;
  group: ToolbarGroup;
  /** Shown while the writer has not chosen. */
  defaultOn: boolean;
}

function item(id: string, label: string, glyph: string, group: ToolbarGroup, defaultOn: boolean): ToolbarItem {
  return { id, label, glyph, group, defaultOn };
}

export const toolbarItems: readonly ToolbarItem[] = [
  item('newFile', '新建', '新', 'file', true),
  item('open', '打开', '开', 'file', true),
  item('save', '保存', '存', 'file', true),
  item('importArticle', '导入网页', '入', 'file', true),
  item('undo', '撤销', '↺', 'edit', true),
  item('redo', '重做', '↻', 'edit', true),
  item('selectAll', '全选', '全', 'edit', false),
  item('find', '查找', '找', 'edit', true),
  item('heading1', '标题 1', 'H1', 'format', true),
  item('heading2', '标题 2', 'H2', 'format', true),
  item('heading3', '标题 3', 'H3', 'format', false),
  item('bold', '加粗', 'B', 'format', true),
  item('italic', '斜体', 'I', 'format', true),
  item('fontSettings', '字号', 'Aa', 'format', true),
  item('unorderedList', '无序列表', '•', 'insert', true),
  item('orderedList', '有序列表', '1.', 'insert', false),
  item('quote', '引用', '❝', 'insert', true),
  item('link', '链接', '链', 'insert', true),
  item('image', '图片', '图', 'insert', true),
  item('codeBlock', '代码块', '```', 'insert', true),
  item('horizontalRule', '分隔线', '\u2014', 'insert', false),
  item('emoji', '表情', '☺', 'insert', true),
  item('qr', '二维码', '码', 'insert', true),
  item('formatCode', '整理格式', '齐', 'insert', false),
  item('preview', '预览', '览', 'view', true),
  item('theme', '明暗', '◐', 'view', true),
  item('smartCompletion', '智能补全', '智', 'view', false),
  item('syntaxCheck', '语法检查', '查', 'view', false),
  item('sidebar', '侧栏', '栏', 'view', true),
  item('focus', '专注', '专', 'view', false),
  item('welcome', '欢迎页', '?', 'view', false),
  item('about', '关于 / 诊断', 'ⓘ', 'view', false),
];

export const toolbarDefaults: Readonly<Record<string, boolean>> = Object.fromEntries(toolbarItems.map((it) => [it.id, it.defaultOn]));

export const toolbarGroupLabels: Readonly<Record<ToolbarGroup, string>> = {
  file: '文件',
  edit: '编辑',
  format: '格式',
  insert: '插入',
  view: '视图',
};
