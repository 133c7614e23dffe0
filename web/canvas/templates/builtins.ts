// The four templates that come with the application, as tables: frames side by
// side 455 px apart, slots stacked inside them with 24 px between.

import { imageSlot, notesSlot, templateFrameWidth as fw, type CanvasTemplate, type TemplateFrame, type TemplateSlot } from './records';

function frame(title: string, x: number, h: number, color: string): TemplateFrame {
  return { title, x, y: 0, w: fw, h, color };
}

function loose(kind: TemplateSlot['kind'], title: string, x: number, y: number, w: number, h: number): TemplateSlot {
  return { kind, title, x, y, w, h };
}

const blue = '#3b82f6';
const green = '#10b981';

export const builtinCanvasTemplates: readonly CanvasTemplate[] = [
  {
    id: 'tpl-recruit',
    name: '招募贴 · 竖版',
    desc: '主视觉 + 二维码 + 文案要点，一张竖版海报，适合活动招募/门店海报',
    builtin: true,
    frames: [frame('招募贴', 0, 980, blue)],
    slots: [
      imageSlot('主视觉', 50, 420, 0),
      // 88 = 20 + 68 centres the 240 px square in the frame.
      imageSlot('二维码', 490, 240, 0, 88, 240),
      notesSlot('文案要点', 20, 750, 375, 180, 0),
    ],
  },
  {
    id: 'tpl-product',
    name: '产品长图 · 双屏',
    desc: '封面一屏 + 卖点两张 + 参数便签，适合电商详情/产品介绍',
    builtin: true,
    frames: [frame('封面', 0, 737, green), frame('产品详情', 455, 1730, green)],
    slots: [
      imageSlot('封面图', 50, 647, 0),
      imageSlot('卖点 1', 50, 520, 1),
      imageSlot('卖点 2', 594, 520, 1),
      notesSlot('参数与卖点文案', 20, 1138, 375, 320, 1),
    ],
  },
  {
    id: 'tpl-multi',
    name: '一稿多平台 · 三屏',
    desc: '公众号 / 小红书 / 知乎 各一屏并排，方便按平台分别调图与文案',
    builtin: true,
    frames: [frame('公众号', 0, 737, blue), frame('小红书', 455, 737, '#ec4899'), frame('知乎', 910, 737, '#0ea5e9')],
    slots: [
      imageSlot('公众号配图', 50, 500, 0),
      notesSlot('公众号文案', 20, 574, 375, 160, 0),
      imageSlot('小红书首图', 50, 500, 1),
      notesSlot('小红书文案', 20, 574, 375, 160, 1),
      imageSlot('知乎配图', 50, 500, 2),
      notesSlot('知乎文案', 20, 574, 375, 160, 2),
    ],
  },
  {
    // The workbench layout's boxes, without its edges.
    id: 'tpl-workbench',
    name: '工作台 · 三区',
    desc: '左边推文编辑区、右边资产与 AI、底部便签：干活时最顺的默认阵型',
    builtin: true,
    frames: [],
    slots: [
      loose('editor', '推文编辑区', 0, 0, 760, 620),
      loose('assets', '样式资产区', 800, 0, 360, 300),
      loose('ai', 'AI 助手', 800, 330, 360, 290),
      loose('notes', '便签', 0, 650, 760, 200),
    ],
  },
];
