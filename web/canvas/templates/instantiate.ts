// A template becomes canvas frames and modules. Ids come from the template id
// and the position in its lists, so instantiating twice gives the same ids.

import { clampFrame, clampModule, roundHalfUp, type CanvasFrame, type CanvasModule, type CanvasPoint } from '../model/index';
import type { CanvasTemplate } from './records';

export interface TemplateInstance {
  frames: CanvasFrame[];
  modules: CanvasModule[];
}

export function instantiateTemplate(template: CanvasTemplate, origin: CanvasPoint = { x: 0, y: 0 }): TemplateInstance {
  const frames = template.frames.map((source, i) => {
    const frame: CanvasFrame = {
      id: `${template.id}-f${i + 1}`,
      title: source.title,
      x: roundHalfUp(origin.x + source.x),
      y: roundHalfUp(origin.y + source.y),
      w: source.w,
      h: source.h,
    };
    if (typeof source.color === 'string' && source.color !== '') frame.color = source.color;
    return clampFrame(frame);
  });
  const modules = template.slots.map((slot, i) => {
    const k = i + 1;
    // Slots sit where the template placed their frame, not where its clamp put
    // it, so a frame pushed in from past the world limit loses its slots' places.
    const home = slot.frame !== undefined ? template.frames[slot.frame] : undefined;
    const baseX = origin.x + (home ? home.x : 0);
    const baseY = origin.y + (home ? home.y : 0);
    const module: CanvasModule = {
      id: `${template.id}-m${k}`,
      kind: slot.kind,
      title: slot.title,
      x: roundHalfUp(baseX + slot.x),
      y: roundHalfUp(baseY + slot.y),
      w: slot.w,
      h: slot.h,
      z: k,
    };
    if (slot.kind === 'image') {
      module.src = slot.src ?? '';
      module.alt = '';
    }
    if (home) module.frameId = frames[slot.frame as number].id;
    return clampModule(module);
  });
  return { frames, modules };
}
