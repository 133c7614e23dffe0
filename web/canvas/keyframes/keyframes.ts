// Presentation keyframes: world boxes the slide show walks through. The board
// derives them from the frames when none are stored; a stored list is only
// ever read.

import { limitTitle, nextNumberedId, roundHalfUp, worldLimit, type CanvasBox } from '../model/index';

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
