// The slide show's state and how it moves: pure steps over {index, playing}
// and the number of keyframes, so the board's timers and keys only decide
// when to take a step.

import { boxCameraMinScale } from '../model/index';

/** The smallest scale of a keyframe's camera (the largest is the canvas's own). */
export const keyframeMinScale = boxCameraMinScale;
/** One autoplay step. */
export const presentIntervalMs = 3500;
/** The camera's glide from one keyframe to the next. */
export const presentGlideMs = 420;
export const presentGlideEasing = 'cubic-bezier(0.22, 1, 0.36, 1)';
export const keyframeMargin = 48;

/** The current keyframe and whether autoplay runs; null on the board means editing. */
export interface PresentationState {
  index: number;
  playing: boolean;
}

const clampIndex = (index: number, count: number) => Math.min(count - 1, Math.max(0, Math.trunc(index)));

/** Paused at the keyframe asked for; null when there is nothing to present. */
export function presentationAt(index: number, count: number): PresentationState | null {
  if (!(count > 0)) return null;
  return { index: clampIndex(Number.isFinite(index) ? index : 0, count), playing: false };
}

/**
 * One keyframe back or forward. Every manual step stops autoplay; a step past
 * either end only stops it, and changes nothing while paused there.
 */
export function presentationStep(state: PresentationState, count: number, direction: number): PresentationState {
  if (!(count > 0)) return state;
  const index = clampIndex(state.index + direction, count);
  if (index === state.index && !state.playing) return state;
  return { index, playing: false };
}

export function presentationTogglePlay(state: PresentationState): PresentationState {
  return { index: state.index, playing: !state.playing };
}

/**
 * One autoplay tick: at (or beyond) the last keyframe it only stops; otherwise
 * it advances and keeps playing while there is still a keyframe after the new one.
 */
export function presentationTick(state: PresentationState, count: number): PresentationState {
  if (!state.playing) return state;
  if (state.index >= count - 1) return { index: state.index, playing: false };
  const index = state.index + 1;
  return { index, playing: index < count - 1 };
}
