// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { browseDelayMs, installTooltips, tooltipDelayMs } from './tooltipLayer';

let stop: () => void = () => {};

/** A button with a title at a place on screen (jsdom lays nothing out). */
function button(title: string | null, left: number, top: number): HTMLButtonElement {
  const b = document.createElement('button');
  if (title !== null) b.title = title;
  b.textContent = title ?? 'x';
  b.getBoundingClientRect = () => ({ left, top, width: 32, height: 32, right: left + 32, bottom: top + 32, x: left, y: top, toJSON: () => ({}) });
  document.body.appendChild(b);
  return b;
}

const tip = () => document.querySelector<HTMLElement>('[role="tooltip"]');
const shown = () => (tip() && !tip()!.hidden ? tip()!.textContent : null);
const over = (el: Element, from: Element | null = null) => {
  if (from) from.dispatchEvent(new MouseEvent('pointerout', { bubbles: true, relatedTarget: el }));
  el.dispatchEvent(new MouseEvent('pointerover', { bubbles: true, relatedTarget: from }));
};

beforeEach(() => {
  vi.useFakeTimers();
  // The bubble's size, which jsdom does not measure.
  vi.spyOn(HTMLElement.prototype, 'offsetWidth', 'get').mockReturnValue(80);
  vi.spyOn(HTMLElement.prototype, 'offsetHeight', 'get').mockReturnValue(24);
  stop = installTooltips(document);
});

afterEach(() => {
  stop();
  vi.useRealTimers();
  vi.restoreAllMocks();
  document.body.innerHTML = '';
});

describe('the page\'s tooltips', () => {
  it('show a control\'s title once the pointer rests on it, and leave the title attribute as it was', () => {
    const b = button('导入网页', 100, 40);
    over(b);
    vi.advanceTimersByTime(tooltipDelayMs - 1);
    expect(shown()).toBeNull();
    vi.advanceTimersByTime(1);
    expect(shown()).toBe('导入网页');
    expect(b.getAttribute('title')).toBe('导入网页');
    expect(tip()!.style.pointerEvents).toBe('none');
  });

  it('go the moment the pointer leaves the control; the next control shows its own at the browsing pace', () => {
    const first = button('导入网页', 100, 40);
    const next = button('预览', 100, 80);
    over(first);
    vi.advanceTimersByTime(tooltipDelayMs);
    over(next, first);
    expect(shown()).toBeNull();
    vi.advanceTimersByTime(browseDelayMs);
    expect(shown()).toBe('预览');
    // Into a child of the control: still the same tooltip.
    const inner = document.createElement('span');
    next.appendChild(inner);
    next.dispatchEvent(new MouseEvent('pointerout', { bubbles: true, relatedTarget: inner }));
    inner.dispatchEvent(new MouseEvent('pointerover', { bubbles: true, relatedTarget: next }));
    expect(shown()).toBe('预览');
  });

  it.each([
    ['a press', (el: Element) => el.dispatchEvent(new MouseEvent('pointerdown', { bubbles: true }))],
    ['a key', (el: Element) => el.dispatchEvent(new KeyboardEvent('keydown', { bubbles: true, key: 'a' }))],
    ['a scroll', () => document.dispatchEvent(new Event('scroll'))],
  ])('go on %s and stay away while the pointer stays on the control', (_name, act) => {
    const b = button('表情', 100, 40);
    over(b);
    vi.advanceTimersByTime(tooltipDelayMs);
    act(b);
    expect(shown()).toBeNull();
    vi.advanceTimersByTime(5 * tooltipDelayMs);
    expect(shown()).toBeNull();
  });

  it('show nothing for a control whose title went before the delay ended (its popover opened), nor for one without a title', () => {
    const b = button('字号与字体', 100, 40);
    over(b);
    b.removeAttribute('title');
    vi.advanceTimersByTime(tooltipDelayMs);
    expect(shown()).toBeNull();
    const plain = button(null, 200, 40);
    over(plain, b);
    vi.advanceTimersByTime(tooltipDelayMs);
    expect(shown()).toBeNull();
  });

  it('stand clear of the controls around: above a toolbar item that has a second row under it', () => {
    button('新建', 60, 40);
    const b = button('导入网页', 100, 40);
    button('预览', 100, 80);
    button('明暗', 140, 80);
    over(b);
    vi.advanceTimersByTime(tooltipDelayMs);
    expect(tip()!.dataset.side).toBe('above');
    expect(parseInt(tip()!.style.top, 10)).toBeLessThan(40);
  });

  it('are gone with the layer', () => {
    const b = button('保存', 100, 40);
    stop();
    stop = () => {};
    over(b);
    vi.advanceTimersByTime(tooltipDelayMs);
    expect(tip()).toBeNull();
  });
});
