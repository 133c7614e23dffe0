// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { nextSidebarWidth, nextSplitRatio, Splitter } from './Splitter';

afterEach(cleanup);

describe('splitter arithmetic', () => {
  it.each([
    [0.5, 60, 0.6],
    [0.2, 360, 0.8],
    [0.8, -360, 0.2],
    [0.5, 1000, 0.8],
    [0.5, -1, 0.5 - 1 / 600],
  ])('ratio %s moved %s px -> %s', (ratio, dx, expected) => expect(nextSplitRatio(ratio, dx)).toBeCloseTo(expected, 10));

  it.each([
    [240, 30, 270],
    [240, -200, 160],
    [470, 30, 480],
  ])('sidebar %s moved %s px -> %s', (width, dx, expected) => expect(nextSidebarWidth(width, dx)).toBe(expected));
});

describe('Splitter', () => {
  it('reports each horizontal movement since the last report until the button is released', () => {
    const onDrag = vi.fn();
    render(<Splitter title="t" onDrag={onDrag} />);
    fireEvent.mouseDown(screen.getByTitle('t'), { clientX: 100 });
    expect(document.body.style.cursor).toBe('col-resize');
    fireEvent.mouseMove(window, { clientX: 130, buttons: 1 });
    fireEvent.mouseMove(window, { clientX: 130, clientY: 50, buttons: 1 });
    fireEvent.mouseMove(window, { clientX: 120, buttons: 1 });
    fireEvent.mouseUp(window);
    fireEvent.mouseMove(window, { clientX: 300, buttons: 1 });
    expect(onDrag.mock.calls).toEqual([[30], [-10]]);
    expect([document.body.style.cursor, document.body.style.userSelect]).toEqual(['', '']);
  });

  it.each([
    ['a movement with no button held (released outside the window)', () => fireEvent.mouseMove(window, { clientX: 150, buttons: 0 })],
    ['the window losing the focus', () => fireEvent.blur(window)],
  ])('ends the drag on %s', (_name, end) => {
    const onDrag = vi.fn();
    render(<Splitter title="t" onDrag={onDrag} />);
    fireEvent.mouseDown(screen.getByTitle('t'), { clientX: 100 });
    fireEvent.mouseMove(window, { clientX: 110, buttons: 1 });
    end();
    fireEvent.mouseMove(window, { clientX: 200, buttons: 1 });
    expect(onDrag.mock.calls).toEqual([[10]]);
    expect(document.body.style.cursor).toBe('');
  });
});
