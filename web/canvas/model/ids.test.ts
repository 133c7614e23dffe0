import { describe, expect, it } from 'vitest';
import { nextFrameId, nextKindId, nextNumberedId, numberedIdValue } from './ids';
import type { CanvasFrame, CanvasModule } from './records';

const modules = (...ids: string[]) => ids.map((id) => ({ id, kind: 'image' }) as CanvasModule);
const frames = (...ids: string[]) => ids.map((id) => ({ id }) as CanvasFrame);

describe('numbered ids', () => {
  it.each([
    ['no ids', [], 'image-1'],
    ['a gap is not reused', ['image-1', 'image-3'], 'image-4'],
    ['malformed ids are ignored', ['image-1', 'image-7', 'imageX', 'image-02a'], 'image-8'],
    ['leading zeros count as the number', ['image-007'], 'image-8'],
    ['other prefixes are ignored', ['frame-9', 'images-4', 'image-', 'image--2', 'image-+3', 'image-1.5'], 'image-1'],
    ['non-ASCII digits are not digits', ['image-٣'], 'image-1'],
    ['the largest safe integer is the last counted', ['image-9007199254740990'], 'image-9007199254740991'],
    ['numbers past 2^53 − 1 are malformed', ['image-2', 'image-9007199254740993', 'image-99999999999999999999'], 'image-3'],
  ])('%s', (_label, ids, next) => {
    expect(nextKindId(modules(...ids), 'image')).toBe(next);
  });

  it('never repeats an id in use once the safe integers run out', () => {
    const used = ['image-9007199254740991', 'image-1', 'image-2', 'image-9007199254740992'];
    const next = nextNumberedId(used, 'image-');
    expect(used).not.toContain(next);
    expect(next).toBe('image-3');
  });

  it('reads the number only for the exact form', () => {
    expect(numberedIdValue('ver-0010', 'ver-')).toBe(10);
    expect(numberedIdValue('ver-0', 'ver-')).toBe(0);
    expect(numberedIdValue('ver-00000000000000000000000012', 'ver-')).toBe(12);
    expect(numberedIdValue('ver-', 'ver-')).toBeUndefined();
    expect(numberedIdValue('xver-1', 'ver-')).toBeUndefined();
  });

  it('counts module ids by their text whatever their kind, and frame ids of the form frame-n', () => {
    expect(nextKindId([{ id: 'notes-4', kind: 'image' } as CanvasModule], 'notes')).toBe('notes-5');
    expect(nextFrameId(frames('frame-first', 'frame-1', 'frame-4'))).toBe('frame-5');
    expect(nextFrameId([])).toBe('frame-1');
  });
});
