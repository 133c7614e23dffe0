// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { CopyButton } from './CopyButton';

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe('CopyButton', () => {
  it('calls the action on every press and keeps the tick 1.2 s after the latest', () => {
    const onCopy = vi.fn();
    render(<CopyButton title="复制" onCopy={onCopy} />);
    const button = screen.getByRole('button', { name: '复制' });
    fireEvent.click(button);
    expect(button.dataset.copied).toBe('true');
    act(() => vi.advanceTimersByTime(1000));
    fireEvent.click(button);
    act(() => vi.advanceTimersByTime(1100));
    expect(button.dataset.copied).toBe('true');
    act(() => vi.advanceTimersByTime(100));
    expect(button.dataset.copied).toBe('false');
    expect(onCopy).toHaveBeenCalledTimes(2);
  });

  it('does not take the focus from the editor', () => {
    render(<CopyButton title="复制" topOffset={48} onCopy={() => {}} />);
    const button = screen.getByRole('button', { name: '复制' });
    expect(fireEvent.mouseDown(button)).toBe(false);
    expect(button.style.top).toBe('48px');
  });
});
