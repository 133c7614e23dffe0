// Small per-kind facts the module and frame views draw with.

import { roundHalfUp, type CanvasFrame, type CanvasModule, type ModuleKind } from './records';

export type ModuleRole = 'content' | 'tool';

export interface KindStyle {
  label: string;
  /** CSS hex colour of the kind's dot. */
  dot: string;
}

export interface FrameSlotArea {
  left: number;
  top: number;
  w: number;
  h: number;
}

export function moduleRole(kind: ModuleKind): ModuleRole {
  return kind === 'image' || kind === 'notes' ? 'content' : 'tool';
}

export const moduleKindStyles: Readonly<Record<ModuleKind, KindStyle>> = {
  editor: { label: '编辑', dot: '#0ea5e9' },
  assets: { label: '资产', dot: '#f59e0b' },
  ai: { label: 'AI', dot: '#8b5cf6' },
  notes: { label: '便签', dot: '#f43f5e' },
  image: { label: '图片', dot: '#10b981' },
};

/** The phone-screen area inside an open frame, from its top-left corner: 20 px margins below a 30 px header. */
export function frameSlotArea(frame: Pick<CanvasFrame, 'w' | 'h'>): FrameSlotArea {
  return {
    left: 20,
    top: 50,
    w: Math.max(0, roundHalfUp(frame.w - 40)),
    h: Math.max(0, roundHalfUp(frame.h - 30 - 40)),
  };
}

/** "375×667" for the default frame. */
export function frameSlotSizeLabel(frame: Pick<CanvasFrame, 'w' | 'h'>): string {
  const { w, h } = frameSlotArea(frame);
  return `${w}\u00d7${h}`;
}

/** A content module drawn as part of an open frame's screen. */
export function isFramedContent(module: CanvasModule, frames: readonly CanvasFrame[]): boolean {
  if (moduleRole(module.kind) !== 'content' || module.frameId === undefined) return false;
  const frame = frames.find((f) => f.id === module.frameId);
  return frame !== undefined && frame.collapsed !== true;
}
