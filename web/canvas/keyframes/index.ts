// Presentation keyframes: the record, its id and title rules, and the reader
// of the stored list.

export {
  type CanvasKeyframe,
  clampKeyframePosition,
  clampKeyframeSize,
  createKeyframe,
  keyframesFromFrames,
  keyframeMaxSize,
  keyframeTitle,
  keyframeTitleLimit,
  maxKeyframes,
  nextKeyframeId,
  sameBoxWithin2,
} from './keyframes';
export { readKeyframes } from './reader';
export {
  keyframeMargin,
  keyframeMinScale,
  presentationAt,
  presentationStep,
  presentationTick,
  presentationTogglePlay,
  presentGlideEasing,
  presentGlideMs,
  presentIntervalMs,
  type PresentationState,
} from './presentation';
