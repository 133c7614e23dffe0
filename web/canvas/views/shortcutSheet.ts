// The canvas's keys and gestures as the dock's help panel lists them. Each
// row also names the key combinations it stands for, in the shell's notation.

export interface CanvasShortcut {
  keys: string;
  label: string;
  kind: 'gesture' | 'key';
  combos?: readonly string[];
}

export const canvasShortcutSheet: readonly CanvasShortcut[] = Object.freeze([
  { keys: '按住空格拖', label: '临时抓手：拖哪儿都是平移（拖空白 / 中键也能平移）', kind: 'gesture', combos: ['space'] },
  { keys: '滚轮', label: '缩放（在模块内先滚内容，到底才缩放画布）', kind: 'gesture' },
  { keys: '双击模块', label: '钻进去改这一块的正文（Esc 退回编排）', kind: 'gesture' },
  { keys: 'F · 0', label: '适应窗口 · 实际大小 100%', kind: 'key', combos: ['f', '0'] },
  { keys: 'Ctrl ＋ －', label: '放大 / 缩小画布（加 0 回到 100%）', kind: 'key', combos: ['mod+=', 'mod+-', 'mod+0'] },
  {
    keys: '↑ ↓ ← →',
    label: '微移选中的模块或画框（按住 Shift 一次 10px）',
    kind: 'key',
    combos: ['arrowup', 'arrowdown', 'arrowleft', 'arrowright', 'shift+arrowup', 'shift+arrowdown', 'shift+arrowleft', 'shift+arrowright'],
  },
  { keys: 'Z', label: '放映：只读走屏，← → 翻屏（Esc 退出）', kind: 'key', combos: ['z'] },
  // Undo is the shell's and holds the document text only: the editor module
  // writes into it, the board's layout edits are kept by nothing.
  { keys: 'Ctrl + Z', label: '撤销正文（含编辑器模块；画布的摆放与增删不可撤销；Shift+Z 或 +Y 重做）', kind: 'key', combos: ['mod+z', 'mod+shift+z', 'mod+y'] },
]);
