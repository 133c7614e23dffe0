// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, renderHook, screen } from '@testing-library/react';
import { useRef, useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  isTopModalLayer,
  modalLayerIds,
  pushModalLayer,
  removeModalLayer,
  useModalLayer,
  useOutsideClick,
  useOverlayFlags,
} from './modal';

afterEach(cleanup);

function Dialog({ name, onClose }: { name: string; onClose: () => void }) {
  useModalLayer(true, onClose);
  return (
    <div role="dialog" aria-label={name}>
      <input aria-label={`${name} field`} />
      <button type="button" onClick={onClose}>
        close {name}
      </button>
    </div>
  );
}

function TwoDialogs({ onBubbleEscape }: { onBubbleEscape?: (e: KeyboardEvent) => void }) {
  const [first, setFirst] = useState(false);
  const [second, setSecond] = useState(false);
  return (
    <div
      onKeyDown={(e) => {
        if (e.key === 'Escape') onBubbleEscape?.(e.nativeEvent);
      }}
    >
      <button type="button" onClick={() => setFirst(true)}>
        open first
      </button>
      <button type="button" onClick={() => setSecond(true)}>
        open second
      </button>
      {first && <Dialog name="first" onClose={() => setFirst(false)} />}
      {second && <Dialog name="second" onClose={() => setSecond(false)} />}
    </div>
  );
}

const open = (name: string) => fireEvent.click(screen.getByText(`open ${name}`));
const dialogs = () => screen.queryAllByRole('dialog').map((d) => d.getAttribute('aria-label'));
const escape = (init: KeyboardEventInit = {}) => fireEvent.keyDown(screen.getByText('open first'), { key: 'Escape', ...init });

describe('useModalLayer', () => {
  it('closes stacked dialogs newest first, one per Escape', () => {
    render(<TwoDialogs />);
    open('first');
    open('second');
    expect(dialogs()).toEqual(['first', 'second']);
    escape();
    expect(dialogs()).toEqual(['first']);
    escape();
    expect(dialogs()).toEqual([]);
    expect(modalLayerIds()).toEqual([]);
  });

  it('keeps the later dialog on top when the earlier one is closed by its button', () => {
    render(<TwoDialogs />);
    open('first');
    open('second');
    fireEvent.click(screen.getByText('close first'));
    expect(dialogs()).toEqual(['second']);
    escape();
    expect(dialogs()).toEqual([]);
  });

  it('leaves an Escape that belongs to an input-method composition alone', () => {
    const bubble = vi.fn();
    render(<TwoDialogs onBubbleEscape={bubble} />);
    open('first');
    const event = new KeyboardEvent('keydown', { key: 'Escape', isComposing: true, bubbles: true, cancelable: true });
    act(() => {
      screen.getByLabelText('first field').dispatchEvent(event);
    });
    expect(dialogs()).toEqual(['first']);
    expect(event.defaultPrevented).toBe(false);
    expect(bubble).toHaveBeenCalledTimes(1);
  });

  it('hides a closing Escape from bubble-phase handlers, and lets it through with no dialog open', () => {
    const bubble = vi.fn();
    render(<TwoDialogs onBubbleEscape={bubble} />);
    open('first');
    escape();
    expect(bubble).not.toHaveBeenCalled();
    escape();
    expect(bubble).toHaveBeenCalledTimes(1);
    expect(bubble.mock.calls[0][0].defaultPrevented).toBe(false);
  });

  it('calls the latest onClose without pushing a new layer', () => {
    const calls: string[] = [];
    const { rerender } = renderHook(({ tag }) => useModalLayer(true, () => calls.push(tag)), { initialProps: { tag: 'a' } });
    const layers = modalLayerIds();
    rerender({ tag: 'b' });
    expect(modalLayerIds()).toEqual(layers);
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(calls).toEqual(['b']);
  });

  it('ignores keys other than Escape and holds no layer while closed', () => {
    const onClose = vi.fn();
    const { rerender } = renderHook(({ open: isOpen }) => useModalLayer(isOpen, onClose), { initialProps: { open: false } });
    expect(modalLayerIds()).toEqual([]);
    rerender({ open: true });
    fireEvent.keyDown(window, { key: 'Enter' });
    expect(onClose).not.toHaveBeenCalled();
    rerender({ open: false });
    expect(modalLayerIds()).toEqual([]);
  });
});

describe('modal stack', () => {
  it('never reuses ids and removes only the named layer', () => {
    const a = pushModalLayer();
    const b = pushModalLayer();
    const c = pushModalLayer();
    expect([b - a, c - b]).toEqual([1, 1]);
    removeModalLayer(b);
    removeModalLayer(9999);
    expect(modalLayerIds()).toEqual([a, c]);
    expect(isTopModalLayer(c)).toBe(true);
    removeModalLayer(c);
    removeModalLayer(a);
    expect(isTopModalLayer(a)).toBe(false);
    expect(pushModalLayer()).toBe(c + 1);
    removeModalLayer(c + 1);
  });
});

function Popover({ onOutside, wheel = false, withRef = true }: { onOutside: () => void; wheel?: boolean; withRef?: boolean }) {
  const ref = useRef<HTMLDivElement>(null);
  useOutsideClick(onOutside, { ref: withRef ? ref : undefined, wheel });
  return (
    <div>
      <div ref={ref} data-testid="inside">
        <span>inner</span>
      </div>
      <button type="button" data-testid="other">
        other
      </button>
    </div>
  );
}

describe('useOutsideClick', () => {
  it('ignores presses inside, and closes before an outside element gets its press', () => {
    const order: string[] = [];
    render(<Popover onOutside={() => order.push('closed')} />);
    screen.getByTestId('other').addEventListener('mousedown', (e) => order.push(e.defaultPrevented ? 'prevented' : 'pressed'));
    fireEvent.mouseDown(screen.getByText('inner'));
    fireEvent.mouseDown(screen.getByTestId('inside'));
    expect(order).toEqual([]);
    fireEvent.mouseDown(screen.getByTestId('other'));
    expect(order).toEqual(['closed', 'pressed']);
  });

  it('treats every press as outside without a ref', () => {
    const onOutside = vi.fn();
    render(<Popover onOutside={onOutside} withRef={false} />);
    fireEvent.mouseDown(screen.getByText('inner'));
    expect(onOutside).toHaveBeenCalledTimes(1);
  });

  it('with wheel, closes on any wheel turn, over the popover too', () => {
    const onOutside = vi.fn();
    const { rerender } = render(<Popover onOutside={onOutside} />);
    fireEvent.wheel(screen.getByText('inner'));
    expect(onOutside).not.toHaveBeenCalled();
    rerender(<Popover onOutside={onOutside} wheel />);
    fireEvent.wheel(screen.getByText('inner'));
    expect(onOutside).toHaveBeenCalledTimes(1);
  });

  it('listens only while enabled', () => {
    const onOutside = vi.fn();
    const { rerender, unmount } = renderHook(({ enabled }) => useOutsideClick(onOutside, { enabled }), { initialProps: { enabled: false } });
    fireEvent.mouseDown(document.body);
    rerender({ enabled: true });
    fireEvent.mouseDown(document.body);
    unmount();
    fireEvent.mouseDown(document.body);
    expect(onOutside).toHaveBeenCalledTimes(1);
  });
});

describe('useOverlayFlags', () => {
  it('starts closed; openLinkPage keeps its identity and the payload outlives the panel', () => {
    const { result, rerender } = renderHook(() => useOverlayFlags());
    const { openLinkPage } = result.current;
    expect([result.current.importOpen, result.current.aiPanelOpen, result.current.llmPanelOpen, result.current.linkOpen, result.current.qrOpen]).toEqual([
      false,
      false,
      false,
      false,
      false,
    ]);
    expect(result.current.linkPayload).toBeNull();

    act(() => openLinkPage({ title: 'T', html: '<p>1</p>' }));
    expect(result.current.linkOpen).toBe(true);
    expect(result.current.linkPayload).toEqual({ title: 'T', html: '<p>1</p>' });

    act(() => result.current.setLinkOpen(false));
    rerender();
    expect(result.current.linkOpen).toBe(false);
    expect(result.current.linkPayload).toEqual({ title: 'T', html: '<p>1</p>' });
    expect(result.current.openLinkPage).toBe(openLinkPage);

    act(() => result.current.openLinkPage({ title: 'U', html: '<p>2</p>' }));
    expect(result.current.linkPayload?.title).toBe('U');
  });
});
