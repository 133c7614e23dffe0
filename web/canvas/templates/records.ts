// Canvas templates as plain data: a reusable arrangement of frames and the
// modules (slots) that fill them. Slots name their frame by its position in
// the template's frame list.

import { moduleKinds, type CanvasBox, type ModuleKind } from '../model/index';

/** x and y in world px from the template origin. */
export interface TemplateFrame extends CanvasBox {
  title: string;
  color?: string;
}

/** x and y from the top-left corner of the slot's frame when it has one, else from the template origin. */
export interface TemplateSlot extends CanvasBox {
  kind: ModuleKind;
  title: string;
  /** Index into the template's `frames`. */
  frame?: number;
  /** Image slots only: "" is an empty slot waiting for a picture. */
  src?: string;
}

export interface CanvasTemplate {
  /** "tpl-…" for the built-ins, "tpl-user-" + base-36 creation time for the writer's own. */
  id: string;
  name: string;
  desc: string;
  builtin: boolean;
  frames: TemplateFrame[];
  /** Their order fixes the module ids and the stacking order of an instance. */
  slots: TemplateSlot[];
}

export const templateSlotKinds: ReadonlySet<string> = new Set<string>(moduleKinds);

/** Built-in frames are one phone screen wide and stand 40 px apart. */
export const templateFrameWidth = 415;
/** Slots start 20 px in from a frame's left edge... */
export const templateSlotLeft = 20;
/** ...and 50 px down: below the frame's 30 px header, plus 20. */
export const templateSlotTop = 50;
/** The full width of a frame's screen area. */
export const templateSlotWidth = 375;

/** The most templates a writer keeps; a new one beyond that pushes out the oldest. */
export const maxUserTemplates = 12;
/** Names are kept to this many UTF-16 code units when a layout is saved. */
export const templateNameLimit = 16;
export const defaultTemplateName = '我的模板';

export function imageSlot(
  title: string,
  y: number,
  h: number,
  frame: number,
  x: number = templateSlotLeft,
  w: number = templateSlotWidth,
): TemplateSlot {
  return { kind: 'image', title, x, y, w, h, frame, src: '' };
}

export function notesSlot(title: string, x: number, y: number, w: number, h: number, frame: number): TemplateSlot {
  return { kind: 'notes', title, x, y, w, h, frame };
}
