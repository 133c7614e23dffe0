import { describe, expect, it } from 'vitest';
import { isPaletteKey } from './shellKeys';

const ev = (init: Partial<KeyboardEvent>) => ({ key: '', ctrlKey: false, metaKey: false, shiftKey: false, altKey: false, ...init }) as KeyboardEvent;

describe('isPaletteKey', () => {
  it.each([
    [{ key: 'K', ctrlKey: true, shiftKey: true }, true],
    [{ key: 'k', metaKey: true, shiftKey: true }, true],
    [{ key: 'K', ctrlKey: true, shiftKey: true, altKey: true }, true],
    [{ key: 'k', ctrlKey: true }, false],
    [{ key: 'K', shiftKey: true }, false],
    [{ key: 'j', ctrlKey: true, shiftKey: true }, false],
  ])('%j -> %s', (init, expected) => expect(isPaletteKey(ev(init))).toBe(expected));
});
