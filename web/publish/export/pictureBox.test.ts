import { describe, expect, it } from 'vitest';
import { paintsAsItIs, pictureClip, pictureDestination, pictureShowsAsItIs, type PictureBoxStyle } from './pictureBox';

const box = { x: 10, y: 20, width: 200, height: 100 };
const bare: PictureBoxStyle = { border: [0, 0, 0, 0], padding: [0, 0, 0, 0], radii: ['0px', '0px', '0px', '0px'] };

describe('the content box and the curve a picture is clipped to', () => {
  it.each([
    ['no border, padding or radius', bare, { x: 10, y: 20, width: 200, height: 100 }, [[0, 0], [0, 0], [0, 0], [0, 0]]],
    [
      'border and padding come off each side',
      { border: [1, 2, 3, 4], padding: [5, 6, 7, 8], radii: ['0px', '0px', '0px', '0px'] },
      { x: 22, y: 26, width: 180, height: 84 },
      [[0, 0], [0, 0], [0, 0], [0, 0]],
    ],
    [
      'the inner curve is the outer less the border and padding beside it',
      { border: [2, 2, 2, 2], padding: [3, 3, 3, 3], radii: ['20px', '4px', '20px 8px', '5px'] },
      { x: 15, y: 25, width: 190, height: 90 },
      [[15, 15], [0, 0], [15, 3], [0, 0]],
    ],
    [
      'percentages of the width across and of the height down',
      { ...bare, radii: ['50%', '50%', '50%', '50%'] },
      { x: 10, y: 20, width: 200, height: 100 },
      [[100, 50], [100, 50], [100, 50], [100, 50]],
    ],
    [
      'radii longer than a side together shrink together',
      { ...bare, radii: ['150px', '150px', '0px', '0px'] },
      { x: 10, y: 20, width: 200, height: 100 },
      [[100, 100], [100, 100], [0, 0], [0, 0]],
    ],
    ['a corner with one radius at zero is square', { ...bare, radii: ['10px 0px', '0px', '0px', '0px'] }, box, [[0, 0], [0, 0], [0, 0], [0, 0]]],
  ] as const)('%s', (_what, style, rect, corners) => {
    const clip = pictureClip(box, style as PictureBoxStyle);
    expect(clip?.rect).toEqual(rect);
    expect(clip?.corners.map((r) => [r.x, r.y])).toEqual(corners);
  });

  it('gives up on a radius that is no plain length', () => {
    for (const radius of ['calc(10px + 5%)', '1em', '', '1px 2px 3px'])
      expect(pictureClip(box, { ...bare, radii: [radius, '0px', '0px', '0px'] })).toBeNull();
  });
});

describe('where the picture goes inside its content box', () => {
  const content = { x: 0, y: 0, width: 300, height: 300 };
  const natural = { width: 200, height: 100 };
  it.each([
    ['fill stretches it over the box', 'fill', '50% 50%', { x: 0, y: 0, width: 300, height: 300 }],
    ['an empty fit is fill', '', '', { x: 0, y: 0, width: 300, height: 300 }],
    ['contain, centred', 'contain', '50% 50%', { x: 0, y: 75, width: 300, height: 150 }],
    ['contain, placed by percentages', 'contain', '0% 100%', { x: 0, y: 150, width: 300, height: 150 }],
    ['cover overflows the box', 'cover', '50% 50%', { x: -150, y: 0, width: 600, height: 300 }],
    ['none keeps the natural size, placed by pixels', 'none', '10px 20px', { x: 10, y: 20, width: 200, height: 100 }],
    ['scale-down of a smaller picture is none', 'scale-down', '50% 50%', { x: 50, y: 100, width: 200, height: 100 }],
  ])('%s', (_what, fit, position, expected) => {
    expect(pictureDestination(content, natural, fit, position)).toEqual(expected);
  });

  it('scale-down of a larger picture is contain', () => {
    expect(pictureDestination({ x: 0, y: 0, width: 100, height: 100 }, natural, 'scale-down', '50% 50%')).toEqual({ x: 0, y: 25, width: 100, height: 50 });
  });

  it('gives up on what it does not follow', () => {
    expect(pictureDestination(content, natural, 'contain', 'left 10px top 5px')).toBeNull();
    expect(pictureDestination(content, natural, 'contain', 'calc(50% + 1px) 50%')).toBeNull();
    expect(pictureDestination(content, natural, 'stretch-ish', '50% 50%')).toBeNull();
    expect(pictureDestination(content, { width: 0, height: 10 }, 'fill', '50% 50%')).toBeNull();
  });
});

describe('styles that leave a picture’s pixels as they are', () => {
  it.each([
    ['nothing set', {}, true],
    ['the initial values as the engine writes them', { opacity: '1', transform: 'none', mixBlendMode: 'normal', overflowX: 'visible', position: 'static' }, true],
    ['a box placed relative or absolute (its box is measured where it lies)', { position: 'relative' }, true],
    ['layout containment', { contain: 'layout style' }, true],
    ['see-through', { opacity: '0.5' }, false],
    ['turned', { transform: 'matrix(1, 0, 0, 1, 5, 0)' }, false],
    ['turned by the single property', { rotate: '10deg' }, false],
    ['filtered', { filter: 'grayscale(1)' }, false],
    ['clipped to a shape', { clipPath: 'circle(50%)' }, false],
    ['masked', { webkitMaskImage: 'linear-gradient(black, transparent)' }, false],
    ['blended', { mixBlendMode: 'multiply' }, false],
    ['clipping what overflows it', { overflowY: 'hidden' }, false],
    ['paint containment clips too', { contain: 'paint' }, false],
    ['held to the view', { position: 'fixed' }, false],
    ['reflected', { webkitBoxReflect: 'below 0px' }, false],
  ])('%s', (_what, style, expected) => {
    expect(paintsAsItIs(style)).toBe(expected);
  });

  it.each([
    [{}, true],
    [{ visibility: 'visible', imageRendering: 'auto', imageOrientation: 'from-image' }, true],
    [{ visibility: 'hidden' }, false],
    [{ imageRendering: 'pixelated' }, false],
    [{ imageOrientation: 'none' }, false],
  ])('the picture itself: %j', (style, expected) => {
    expect(pictureShowsAsItIs(style)).toBe(expected);
  });
});
