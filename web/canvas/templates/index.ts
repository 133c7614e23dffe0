// Canvas templates: records, the built-ins, instantiation, saving a layout as
// a template and reading the stored ones. Pure; no React, no storage.

export {
  type CanvasTemplate,
  type TemplateFrame,
  type TemplateSlot,
  defaultTemplateName,
  imageSlot,
  maxUserTemplates,
  notesSlot,
  templateFrameWidth,
  templateNameLimit,
  templateSlotKinds,
  templateSlotLeft,
  templateSlotTop,
  templateSlotWidth,
} from './records';
export { builtinCanvasTemplates } from './builtins';
export { type TemplateInstance, instantiateTemplate } from './instantiate';
export { layoutToTemplate, userTemplateDesc, userTemplateId } from './fromLayout';
export { readUserTemplates } from './reader';
