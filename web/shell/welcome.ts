// The document shown at a first start when no draft comes back. It is also a
// scratch pad on which the editor's keys can be tried, and it counts as saved.
export const welcomeDocument = [
  '# 用Vel Velmora 写稿',
  '',
  '左边写 Markdown，右边就是贴进目标平台后的样子。',
  '',
  '## 它做了什么',
  '',
  '- 把 Markdown 渲染成带 **内联样式** 的 HTML',
  '- 按目标平台调好排版：字号、行高、代码块',
  '- 一键复制，直接粘进公众号、知乎、掘金的编辑器',
  '',
  '> 粘贴之前不用先「清除格式」，样式都写在标签上了。',
  '',
  '## 试试手感',
  '',
  '- 在列表里按 Enter 会接着列下去，空项上再按一次 Enter 就跳出列表',
  '- Shift+Tab 往回缩进，Ctrl+B / Ctrl+I 加粗和斜体',
  '- Ctrl+Z 撤销，Ctrl+F 查找，Ctrl+K 插入链接',
  '- 顶栏的 ⚙ 可以挑选要显示哪些工具栏按钮',
].join('\n');

const welcomeTrimmed = welcomeDocument.trim();
// Asked on every keystroke: reading any character of a long text that the
// editor joined from its pieces makes the engine copy all of it, so a text
// longer than this is taken to be another text without being read (it would
// need 64 Ki of white space around the welcome text).
const longestWelcome = welcomeTrimmed.length + 65_536;

/** True when the text is the welcome document apart from white space at either end. */
export function isWelcomeDocument(text: string): boolean {
  if (text.length < welcomeTrimmed.length || text.length > longestWelcome) return false;
  return text.trim() === welcomeTrimmed;
}
