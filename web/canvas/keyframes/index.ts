// Presentation keyframes: the record, its id and title rules, and the reader
// of the stored list.

export {
  type CanvasKeyframe,
  clampKeyframePosition,
  clampKeyframeSize,
  createKeyframe,
  keyframeMaxSize,
  keyframeTitle,
  keyframeTitleLimit,
  maxKeyframes,
  nextKeyframeId,
} from './keyframes';
export { readKeyframes } from './reader';
