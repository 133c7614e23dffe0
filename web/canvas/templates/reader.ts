// Stored user templates in, a list of usable templates out. Never fails:
// malformed entries drop silently and members of the wrong type take defaults.

import { finiteOr, isObject, isText, member, type JsonObject, type ModuleKind } from '../model/index';
import { defaultTemplateName, templateFrameWidth, templateSlotKinds, type CanvasTemplate, type TemplateFrame, type TemplateSlot } from './records';

function readFrame(entry: JsonObject): TemplateFrame {
  const title = member(entry, 'title');
  const frame: TemplateFrame = {
    title: isText(title) ? title : '画框',
    x: finiteOr(member(entry, 'x'), 0),
    y: finiteOr(member(entry, 'y'), 0),
    w: Math.max(1, finiteOr(member(entry, 'w'), templateFrameWidth)),
    h: Math.max(1, finiteOr(member(entry, 'h'), 737)),
  };
  const color = member(entry, 'color');
  if (isText(color)) frame.color = color;
  return frame;
}

function readSlot(entry: JsonObject, frameCount: number): TemplateSlot | undefined {
  const kind = member(entry, 'kind');
  if (!isText(kind) || !templateSlotKinds.has(kind)) return undefined;
  const title = member(entry, 'title');
  const slot: TemplateSlot = {
    kind: kind as ModuleKind,
    title: isText(title) ? title : '模块',
    x: finiteOr(member(entry, 'x'), 0),
    y: finiteOr(member(entry, 'y'), 0),
    w: Math.max(1, finiteOr(member(entry, 'w'), 360)),
    h: Math.max(1, finiteOr(member(entry, 'h'), 260)),
  };
  const frame = finiteOr(member(entry, 'frame'), -1);
  if (frame >= 0 && frame < frameCount) slot.frame = Math.floor(frame);
  if (slot.kind === 'image') {
    const src = member(entry, 'src');
    slot.src = isText(src) ? src : '';
  }
  return slot;
}

function readTemplate(entry: JsonObject): CanvasTemplate | undefined {
  const id = member(entry, 'id');
  const storedFrames = member(entry, 'frames');
  const storedSlots = member(entry, 'slots');
  if (!isText(id) || id.trim() === '' || !Array.isArray(storedFrames) || !Array.isArray(storedSlots)) return undefined;
  const frames = storedFrames.filter(isObject).map(readFrame);
  const slots: TemplateSlot[] = [];
  for (const stored of storedSlots) {
    const slot = isObject(stored) ? readSlot(stored, frames.length) : undefined;
    if (slot) slots.push(slot);
  }
  if (slots.length === 0) return undefined;
  const name = member(entry, 'name');
  const desc = member(entry, 'desc');
  return {
    id,
    name: isText(name) && name.trim() !== '' ? name.trim() : defaultTemplateName,
    desc: isText(desc) ? desc : '',
    builtin: false,
    frames,
    slots,
  };
}

/** Any number of templates, in stored order; repeated ids are neither merged nor dropped. */
export function readUserTemplates(value: unknown): CanvasTemplate[] {
  if (!Array.isArray(value)) return [];
  const templates: CanvasTemplate[] = [];
  for (const entry of value) {
    const template = isObject(entry) ? readTemplate(entry) : undefined;
    if (template) templates.push(template);
  }
  return templates;
}
