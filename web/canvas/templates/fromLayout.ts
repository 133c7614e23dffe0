// The current canvas as a template of the writer's own: boxes measured from the
// top-left corner of everything on it, modules in a frame from that frame.

import { boxBounds, limitTitle, roundHalfUp, type CanvasBox, type CanvasLayout } from '../model/index';
import { defaultTemplateName, templateNameLimit, type CanvasTemplate, type TemplateFrame, type TemplateSlot } from './records';

export const userTemplateDesc = '从当前画布存下来的布局';

/** "tpl-user-" + the time in ms, base 36, lower case. */
export function userTemplateId(now: number): string {
  return `tpl-user-${Math.floor(now).toString(36)}`;
}

export function layoutToTemplate(layout: Pick<CanvasLayout, 'frames' | 'modules'>, name: string, id: string): CanvasTemplate {
  // Collapsed frames count with their full height: the template keeps the screen, not its state.
  const boxes: CanvasBox[] = [...layout.frames, ...layout.modules];
  const bounds = boxBounds(boxes);
  const ox = bounds ? bounds.x : 0;
  const oy = bounds ? bounds.y : 0;
  const frames = layout.frames.map((source) => {
    const frame: TemplateFrame = {
      title: source.title,
      x: roundHalfUp(source.x - ox),
      y: roundHalfUp(source.y - oy),
      w: source.w,
      h: source.h,
    };
    if (typeof source.color === 'string' && source.color !== '') frame.color = source.color;
    return frame;
  });
  const slots = layout.modules.map((module) => {
    const index = module.frameId !== undefined ? layout.frames.findIndex((frame) => frame.id === module.frameId) : -1;
    const home = index >= 0 ? layout.frames[index] : undefined;
    const slot: TemplateSlot = {
      kind: module.kind,
      title: module.title,
      x: roundHalfUp(module.x - (home ? home.x : ox)),
      y: roundHalfUp(module.y - (home ? home.y : oy)),
      w: module.w,
      h: module.h,
    };
    if (home) slot.frame = index;
    if (module.kind === 'image') slot.src = module.src ?? '';
    return slot;
  });
  return {
    id,
    name: limitTitle(name, templateNameLimit) || defaultTemplateName,
    desc: userTemplateDesc,
    builtin: false,
    frames,
    slots,
  };
}
