import { describe, expect, it } from 'vitest';
import { screenToWorld } from './camera';
import { isHandTool, isPanGesture, isSpaceKey, isTextEntryTarget, singleKeyAction, zoomKeyAction } from './keys';
import { defaultDisplayToggles, dragZoomScale, formatZoom, isHorizontalWheel, ladderStepOf, panCamera, zoomLadder, zoomStep, zoomToScale } from './zoom';

const point = { x: 300, y: 200 };

describe('zoom rules', () => {
  it.each([
    ['in at 2 stays', { x: 5, y: 6, scale: 2 }, 1, { x: 5, y: 6, scale: 2 }],
    ['out at 0.25 stays', { x: 5, y: 6, scale: 0.25 }, -1, { x: 5, y: 6, scale: 0.25 }],
    ['out at 0.1 (zoom to selection) stays', { x: 5, y: 6, scale: 0.1 }, -1, { x: 5, y: 6, scale: 0.1 }],
    ['in at 0.1 goes to 0.25', { x: 300, y: 200, scale: 0.1 }, 1, { x: 300, y: 200, scale: 0.25 }],
  ])('zoomStep %s', (_label, camera, direction, expected) => {
    expect(zoomStep(camera, point, direction)).toEqual(expected);
  });

  it('steps by 1.15: two in give 1.3225 (132%), one out about 0.8696 (87%), direction 0 out', () => {
    const camera = { x: 0, y: 0, scale: 1 };
    const twice = zoomStep(zoomStep(camera, point, 1), point, 1);
    expect(twice.scale).toBeCloseTo(1.3225, 12);
    expect(formatZoom(twice.scale)).toBe('132%');
    const out = zoomStep(camera, point, -1);
    expect(out.scale).toBeCloseTo(0.8696, 4);
    expect(formatZoom(out.scale)).toBe('87%');
    expect(zoomStep(camera, point, 0)).toEqual(out);
    expect(zoomStep(camera, point, Number.NaN)).toEqual(out);
  });

  it.each([
    [5, 2],
    [Number.NaN, 1],
    [0.5, 0.5],
  ])('zoomToScale(%s) gives %s and keeps the world point under the screen point', (target, scale) => {
    const camera = { x: 40, y: 24, scale: 0.8 };
    const zoomed = zoomToScale(camera, point, target);
    expect(zoomed.scale).toBe(scale);
    const before = screenToWorld(camera, point);
    const after = screenToWorld(zoomed, point);
    expect(after.x).toBeCloseTo(before.x, 9);
    expect(after.y).toBeCloseTo(before.y, 9);
  });

  it.each([
    [1, 240, 2],
    [1, -240, 0.5],
    [1, 480, 2],
    [1, -720, 0.25],
    [1, 0, 1],
    [0.5, 120, Math.SQRT1_2],
    [1.5, Number.NaN, 1.5],
    [7, Number.NaN, 2],
    [0, 240, 1],
    [-1, 240, 1],
    [Number.NaN, 240, 1],
    [0.1, -30, 0.1],
    [0.1, 30, 0.25],
  ])('dragZoomScale(%s, %s) = %s', (start, dx, scale) => {
    expect(dragZoomScale(start, dx)).toBeCloseTo(scale, 12);
  });

  it.each([
    [2, 1, true],
    [1.9, 0, false],
    [3, 3, false],
    [-5, 4, true],
    [Number.NaN, 0, false],
    [5, Infinity, false],
  ])('isHorizontalWheel(%s, %s) = %s', (dx, dy, horizontal) => {
    expect(isHorizontalWheel(dx, dy)).toBe(horizontal);
  });

  it('pans against the wheel, keeping the scale', () => {
    expect(panCamera({ x: 100, y: 100, scale: 1.5 }, 10, -20)).toEqual({ x: 90, y: 120, scale: 1.5 });
  });

  it.each([
    [1, '100%'],
    [0.875, '88%'],
    [0, '100%'],
    [Number.NaN, '100%'],
    [-1, '100%'],
    [3, '300%'],
    [0.005, '1%'],
  ])('formatZoom(%s) = %s', (scale, label) => {
    expect(formatZoom(scale)).toBe(label);
  });

  it.each([
    [0.996, 1],
    [0.994, undefined],
    [1.15, undefined],
    [5, 2],
    [Number.NaN, 1],
    [0.1, undefined],
  ])('ladderStepOf(%s) = %s', (scale, step) => {
    expect(ladderStepOf(scale)).toBe(step);
  });

  it('offers the six ladder scales and starts with snap on and guides off', () => {
    expect(zoomLadder.map(formatZoom)).toEqual(['25%', '50%', '75%', '100%', '150%', '200%']);
    expect(defaultDisplayToggles).toEqual({ grid: true, snap: true, minimap: true, guides: false });
    expect(Object.isFrozen(defaultDisplayToggles)).toBe(true);
  });
});

describe('key rules', () => {
  it.each([
    ['Ctrl with =', { key: '=', ctrlKey: true }, 'in'],
    ['Cmd with +', { key: '+', metaKey: true }, 'in'],
    ['Ctrl Shift with +', { key: '+', ctrlKey: true, shiftKey: true }, 'in'],
    ['Ctrl with _', { key: '_', ctrlKey: true }, 'out'],
    ['Ctrl with -', { key: '-', ctrlKey: true }, 'out'],
    ['Ctrl with 0', { key: '0', ctrlKey: true }, 'reset'],
    ['Ctrl and Alt with =', { key: '=', ctrlKey: true, altKey: true }, undefined],
    ['= alone', { key: '=' }, undefined],
    ['Ctrl with 9', { key: '9', ctrlKey: true }, undefined],
  ])('zoomKeyAction: %s', (_label, event, action) => {
    expect(zoomKeyAction(event)).toBe(action);
  });

  it.each([
    ['f', 'fit'],
    ['F', 'fit'],
    ['0', 'actual'],
    ['z', 'present'],
    ['Z', 'present'],
    ['00', undefined],
    ['', undefined],
    ['😀', undefined],
    ['Enter', undefined],
    ['Escape', undefined],
    ['x', undefined],
  ])('singleKeyAction(%j) = %s', (key, action) => {
    expect(singleKeyAction(key)).toBe(action);
  });

  it.each([
    ['a checkbox INPUT', { tagName: 'INPUT', type: 'checkbox' }, true],
    ['a lower-case textarea tag', { tagName: 'textarea' }, true],
    ['a SELECT', { tagName: 'SELECT' }, true],
    ['a BUTTON', { tagName: 'BUTTON' }, false],
    ['a content-editable DIV', { tagName: 'DIV', isContentEditable: true }, true],
    ['a DIV with contentEditable "true"', { tagName: 'DIV', contentEditable: 'true' }, true],
    ['a DIV inheriting', { tagName: 'DIV', contentEditable: 'inherit', isContentEditable: false }, false],
    ['no tag name', {}, false],
    ['a numeric tag name', { tagName: 5 }, false],
    ['null', null, false],
    ['a text', 'INPUT', false],
  ])('isTextEntryTarget: %s', (_label, element, entry) => {
    expect(isTextEntryTarget(element)).toBe(entry);
  });

  it('tells a pan gesture and the Space key', () => {
    expect(isHandTool('hand')).toBe(true);
    expect(isHandTool('select')).toBe(false);
    expect(isPanGesture({ tool: 'select', spaceHeld: false, middleButton: 1 })).toBe(false);
    expect(isPanGesture({ tool: 'select', spaceHeld: false, middleButton: true })).toBe(true);
    expect(isPanGesture({ tool: 'hand', spaceHeld: false, middleButton: 1 })).toBe(true);
    expect(isPanGesture({ tool: 'select', spaceHeld: true, middleButton: false })).toBe(true);
    expect(isSpaceKey({ code: 'Space', key: 'x' })).toBe(true);
    expect(isSpaceKey({ code: 'KeyA', key: ' ' })).toBe(true);
    expect(isSpaceKey({ code: 'KeyA', key: 'Spacebar' })).toBe(false);
  });
});
