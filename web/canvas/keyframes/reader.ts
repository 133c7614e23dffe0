// The stored keyframe list in, at most 24 valid keyframes out; malformed
// entries drop silently. Nothing in the application writes the list back.

import { isNonEmptyText, isObject, isText, limitTitle, member } from '../model/index';
import {
  clampKeyframePosition,
  clampKeyframeSize,
  keyframeTitle,
  keyframeTitleLimit,
  maxKeyframes,
  type CanvasKeyframe,
} from './keyframes';

const isFiniteNumber = (value: unknown): value is number => typeof value === 'number' && Number.isFinite(value);

export function readKeyframes(value: unknown): CanvasKeyframe[] {
  const keyframes: CanvasKeyframe[] = [];
  if (!Array.isArray(value)) return keyframes;
  const seen = new Set<string>();
  for (const entry of value) {
    if (keyframes.length >= maxKeyframes) break;
    if (!isObject(entry)) continue;
    const id = member(entry, 'id');
    const [x, y, w, h] = ['x', 'y', 'w', 'h'].map((key) => member(entry, key));
    if (!isNonEmptyText(id) || seen.has(id)) continue;
    if (!isFiniteNumber(x) || !isFiniteNumber(y) || !isFiniteNumber(w) || !isFiniteNumber(h) || w <= 0 || h <= 0) continue;
    seen.add(id);
    const title = member(entry, 'title');
    const kept = isText(title) ? limitTitle(title, keyframeTitleLimit) : '';
    keyframes.push({
      id,
      title: kept || keyframeTitle(keyframes.length),
      x: clampKeyframePosition(x),
      y: clampKeyframePosition(y),
      w: clampKeyframeSize(w),
      h: clampKeyframeSize(h),
    });
  }
  return keyframes;
}
