// Presentation keyframes: world boxes the slide show walks through. The board
// derives them from the frames when none are stored; a stored list is only
// ever read.

import { limitTitle, nextNumberedId, roundHalfUp, worldLimit, type CanvasBox, type CanvasFrame } from '../model/index';

/** A world box: x, y within the world limit, w, h from 1 to 3200. */
export interface CanvasKeyframe extends CanvasBox {
  /** "kf-" + n when made here; a stored id is any non-empty text, unique in its list. */
  id: string;
  title: string;
}

export const maxKeyframes = 24;
export const keyframeTitleLimit = 20;
/** The largest side of a keyframe box: twice the world limit. */
export const keyframeMaxSize = 2 * worldLimit;

/** "第 1 帧" for 0. */
export function keyframeTitle(index: number): string {
  return `第 ${index + 1} 帧`;
}

export function nextKeyframeId(list: readonly CanvasKeyframe[]): string {
  return nextNumberedId(
    list.map((keyframe) => keyframe.id),
    'kf-',
  );
}

export function clampKeyframePosition(value: number): number {
  return Math.min(worldLimit, Math.max(-worldLimit, roundHalfUp(value)));
}

/** |value| rounded, then kept within 1..3200. */
export function clampKeyframeSize(value: number): number {
  return Math.min(keyframeMaxSize, Math.max(1, roundHalfUp(Math.abs(value))));
}

/** A blank or missing title becomes the number of the keyframe's place in the list. */
export function createKeyframe(list: readonly CanvasKeyframe[], box: CanvasBox, title?: string): CanvasKeyframe {
  const kept = typeof title === 'string' ? limitTitle(title, keyframeTitleLimit) : '';
  return {
    id: nextKeyframeId(list),
    title: kept || keyframeTitle(list.length),
    x: clampKeyframePosition(box.x),
    y: clampKeyframePosition(box.y),
    w: clampKeyframeSize(box.w),
    h: clampKeyframeSize(box.h),
  };
}

/** Each side within 2 px: the same screen for a slide show. */
export function sameBoxWithin2(a: CanvasBox, b: CanvasBox): boolean {
  return Math.abs(a.x - b.x) <= 2 && Math.abs(a.y - b.y) <= 2 && Math.abs(a.w - b.w) <= 2 && Math.abs(a.h - b.h) <= 2;
}

/**
 * One keyframe per open frame, in frame order, after the given ones: collapsed
 * frames and frames showing a box already listed are skipped, and the list
 * stops at 24. The given list is not changed.
 */
export function keyframesFromFrames(list: readonly CanvasKeyframe[], frames: readonly CanvasFrame[]): CanvasKeyframe[] {
  const out = list.slice();
  for (const frame of frames) {
    if (out.length >= maxKeyframes) break;
    if (frame.collapsed === true) continue;
    const box = { x: frame.x, y: frame.y, w: frame.w, h: frame.h };
    if (out.some((keyframe) => sameBoxWithin2(keyframe, box))) continue;
    out.push(createKeyframe(out, box, frame.title));
  }
  return out;
}
