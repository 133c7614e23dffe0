// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { externalLinkOfClick } from './opener';

function clickOn(href: string, target: string, init: MouseEventInit = {}, cancelled = false) {
  const a = document.createElement('a');
  a.href = href;
  if (target) a.target = target;
  const inner = document.createElement('span');
  a.appendChild(inner);
  document.body.appendChild(a);
  const event = new MouseEvent('click', { bubbles: true, cancelable: true, button: 0, ...init });
  if (cancelled) event.preventDefault();
  Object.defineProperty(event, 'target', { value: inner });
  a.remove();
  return externalLinkOfClick(event);
}

describe('which clicks the system opens', () => {
  it.each([
    ['https://example.com/a?b=1', '_blank', {}, false, 'https://example.com/a?b=1'],
    ['http://example.com/', '_blank', {}, false, 'http://example.com/'],
    ['mailto:a@example.com', '_blank', {}, false, 'mailto:a@example.com'],
    ['tel:+8610', '', { ctrlKey: true }, false, 'tel:+8610'],
    ['https://example.com/', '', { shiftKey: true }, false, 'https://example.com/'],
    ['https://example.com/', '', {}, false, null],
    ['https://example.com/', '_blank', { altKey: true }, false, null],
    ['https://example.com/', '_blank', { metaKey: true }, false, null],
    ['https://example.com/', '_blank', { button: 1 }, false, null],
    ['https://example.com/', '_blank', {}, true, null],
    ['file:///etc/passwd', '_blank', {}, false, null],
    ['javascript:alert(1)', '_blank', {}, false, null],
  ])('%s target=%j %j cancelled=%s', (href, target, init, cancelled, expected) => {
    expect(clickOn(href, target, init, cancelled)).toBe(expected);
  });
});
