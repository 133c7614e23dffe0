// @vitest-environment jsdom
import { EditorView } from '@codemirror/view';
import { act, cleanup, render, waitFor } from '@testing-library/react';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { allowLayoutlessEditor } from './editor.test-util';
import type { EditorSlot } from './editorHandle';
import { caretBlinkAfterMs } from './editorSetup';
import { MarkdownTextArea } from './MarkdownTextArea';

beforeAll(allowLayoutlessEditor);
// A crashed view plugin is only logged; it must not happen.
let logged: unknown[][] = [];
beforeEach(() => {
  logged = [];
  vi.spyOn(console, 'error').mockImplementation((...args: unknown[]) => void logged.push(args));
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  expect(logged).toEqual([]);
});

function mount(initial: string) {
  const slot: EditorSlot = { current: null };
  const changes: string[] = [];
  let shellText = initial;
  const props = { fontFamily: 'serif', fontSize: 16, maxWidth: 0, handleRef: slot };
  const onChange = vi.fn((text: string) => {
    changes.push(text);
    shellText = text;
  });
  const result = render(<MarkdownTextArea value={initial} onChange={onChange} {...props} />);
  const view = () => slot.current!.el!.view;
  // The shell passes every text back in, as the root component does.
  const show = (text: string) => {
    shellText = text;
    result.rerender(<MarkdownTextArea value={text} onChange={onChange} {...props} />);
  };
  const echo = () => show(shellText);
  return { slot, changes, onChange, view, show, echo, unmount: result.unmount };
}

function key(view: EditorView, init: KeyboardEventInit): KeyboardEvent {
  const event = new KeyboardEvent('keydown', { bubbles: true, cancelable: true, ...init });
  view.contentDOM.dispatchEvent(event);
  return event;
}

function caretTo(view: EditorView, pos: number) {
  view.dispatch({ selection: { anchor: pos } });
}

describe('MarkdownTextArea', () => {
  it('hands the shell the whole new text of every edit, derived from the change', () => {
    const e = mount('hello world');
    act(() => e.view().dispatch({ changes: { from: 5, to: 11, insert: ', 你好' }, userEvent: 'input.type' }));
    expect(e.onChange).toHaveBeenLastCalledWith('hello, 你好', { from: 5, to: 11, insert: ', 你好' });
    act(() => e.view().dispatch({ changes: [{ from: 0, insert: '>' }, { from: 5, insert: '!' }], userEvent: 'input' }));
    expect(e.changes.at(-1)).toBe(e.view().state.doc.toString());
    expect(e.slot.current!.el!.value).toBe('>hello!, 你好');
  });

  it.each([
    ['CR LF', 'a\r\nb\r\n'],
    ['a lone CR', 'a\rb'],
    ['line and paragraph separators', 'a\u2028b\u2029c'],
    ['an emoji', 'x😀y'],
  ])('keeps the text exactly as the shell has it: %s', (_name, text) => {
    const e = mount(text);
    expect(e.view().state.doc.toString()).toBe(text);
    act(() => e.view().dispatch({ changes: { from: 1, insert: 'Z' }, userEvent: 'input.type' }));
    const typed = text.slice(0, 1) + 'Z' + text.slice(1);
    expect(e.changes).toEqual([typed]);
    act(() => e.show(`${text}!`));
    expect(e.view().state.doc.toString()).toBe(`${text}!`);
    expect(e.slot.current!.el!.value).toBe(`${text}!`);
  });

  it('moves a caret placed after the hidden CR of a line end in front of it', () => {
    const e = mount('ab\r\ncd');
    act(() => caretTo(e.view(), 3));
    expect(e.view().state.selection.main.head).toBe(2);
  });

  it('replaces only the range that differs when the shell passes a new text, so the caret keeps its place', () => {
    const e = mount('one two three');
    act(() => caretTo(e.view(), 8));
    act(() => e.show('ONE two three'));
    expect(e.view().state.selection.main.head).toBe(8);
    act(() => e.show('one two'));
    expect(e.view().state.doc.toString()).toBe('one two');
    expect(e.onChange).not.toHaveBeenCalled();
  });

  it('lands a requested selection only once the new text is shown; the last request wins', () => {
    const e = mount('abc');
    act(() => caretTo(e.view(), 0));
    e.slot.current!.setSelection(1, 1);
    e.slot.current!.setSelection(4, 6);
    expect(e.view().state.selection.main.from).toBe(0);
    act(() => e.show('abcdefg'));
    expect(e.view().state.selection.main).toMatchObject({ from: 4, to: 6 });
  });

  it('drops a requested selection when the writer types before the new text arrives', () => {
    const e = mount('abc');
    e.slot.current!.setSelection(0, 3);
    act(() => e.view().dispatch({ changes: { from: 3, insert: 'd' }, selection: { anchor: 4 }, userEvent: 'input.type' }));
    act(() => e.echo());
    act(() => e.show('abcde'));
    expect(e.view().state.selection.main.head).toBe(4);
  });

  it.each([
    ['continues a list', '- a', { key: 'Enter' }, '- a\n- '],
    ['continues a list also with Ctrl held', '- a', { key: 'Enter', ctrlKey: true }, '- a\n- '],
    ['inserts one line feed where no rule applies', 'text', { key: 'Enter' }, 'text\n'],
    ['inserts one line feed on Shift+Enter in a list', '- a', { key: 'Enter', shiftKey: true }, '- a\n'],
    ['indents with Tab', 'x', { key: 'Tab' }, 'x  '],
    ['takes the Shift+Tab the engine names "Unidentified"', 'x  ', { key: 'Unidentified', code: 'Tab', keyCode: 9, shiftKey: true }, 'x'],
  ])('key rule at the end of the text: %s', (_name, text, init, after) => {
    const e = mount(text);
    act(() => caretTo(e.view(), text.length));
    let event: KeyboardEvent | undefined;
    act(() => {
      event = key(e.view(), init);
    });
    expect(event!.defaultPrevented).toBe(true);
    expect(e.changes.at(-1)).toBe(after);
    expect(e.view().state.selection.main.head).toBe(after.length);
  });

  // A CR LF file stays CR LF: what a rule or a paste inserts ends its lines as the file does.
  it.each([
    ['continues a list', '- one\r\n- two', 5, { key: 'Enter' }, '- one\r\n- \r\n- two', 9],
    ['continues a quote', '> q\r\nx', 3, { key: 'Enter' }, '> q\r\n> \r\nx', 7],
    ['closes a fence', '```\r\nx', 3, { key: 'Enter' }, '```\r\n```\r\n\r\nx', 10],
    ['starts a plain line', 'text\r\nmore', 4, { key: 'Enter' }, 'text\r\n\r\nmore', 6],
    ['starts a line on Shift+Enter', '- a\r\nb', 3, { key: 'Enter', shiftKey: true }, '- a\r\n\r\nb', 5],
    ['ends a list at an empty item', '- a\r\n- \r\nb', 7, { key: 'Enter' }, '- a\r\n\r\nb', 5],
  ])('key rule in a CR LF text: %s', (_name, text, at, init, after, caret) => {
    const e = mount(text);
    act(() => caretTo(e.view(), at));
    act(() => {
      key(e.view(), init);
    });
    expect(e.changes.at(-1)).toBe(after);
    expect(e.view().state.selection.main.head).toBe(caret);
  });

  it.each([
    ['a CR LF text', 'a\r\nb', 'x\ny\r\nz', 'ax\r\ny\r\nz\r\nb'],
    ['a line feed text', 'a\nb', 'x\r\ny\rz', 'ax\ny\nz\nb'],
  ])('pasted lines take the line end of %s', (_name, text, pasted, after) => {
    const e = mount(text);
    act(() => caretTo(e.view(), 1));
    const event = new Event('paste', { bubbles: true, cancelable: true });
    Object.defineProperty(event, 'clipboardData', { value: { getData: (type: string) => (type === 'text/plain' ? pasted : ''), types: ['text/plain'] } });
    act(() => {
      e.view().contentDOM.dispatchEvent(event);
    });
    expect(e.changes.at(-1)).toBe(after);
  });

  it('leaves the Enter that commits an input-method composition alone', () => {
    const e = mount('- 中');
    act(() => caretTo(e.view(), 3));
    for (const init of [{ key: 'Enter', isComposing: true }, { key: 'Process', keyCode: 229 }, { key: 'Enter', keyCode: 229 }]) {
      let event: KeyboardEvent | undefined;
      act(() => {
        event = key(e.view(), init);
      });
      expect(event!.defaultPrevented).toBe(false);
    }
    expect(e.onChange).not.toHaveBeenCalled();
  });

  it('takes Shift+Tab with nothing to remove and changes nothing', () => {
    const e = mount('\tx');
    act(() => caretTo(e.view(), 1));
    let event: KeyboardEvent | undefined;
    act(() => {
      event = key(e.view(), { key: 'Tab', shiftKey: true });
    });
    expect(event!.defaultPrevented).toBe(true);
    expect(e.onChange).not.toHaveBeenCalled();
  });

  it('leaves undo to the shell: the engine undo is refused and Ctrl+Z is not taken', () => {
    const e = mount('x');
    const undo = new InputEvent('beforeinput', { inputType: 'historyUndo', bubbles: true, cancelable: true });
    e.view().contentDOM.dispatchEvent(undo);
    expect(undo.defaultPrevented).toBe(true);
    let ctrlZ: KeyboardEvent | undefined;
    act(() => {
      ctrlZ = key(e.view(), { key: 'z', ctrlKey: true });
    });
    expect(ctrlZ!.defaultPrevented).toBe(false);
  });

  it('is made with the font it shows first and reconfigured only when the font or size changes', () => {
    const slot: EditorSlot = { current: null };
    const shown = (fontFamily: string, fontSize: number) => (
      <MarkdownTextArea value="text" onChange={() => {}} fontFamily={fontFamily} fontSize={fontSize} maxWidth={0} handleRef={slot} />
    );
    const result = render(shown('serif', 16));
    const view = slot.current!.el!.view;
    // The look's rules, as the scroller of this view gets them.
    const look = () => {
      const rules = [...document.querySelectorAll('style')].flatMap((s) => [...(s.sheet?.cssRules ?? [])]).map((r) => r.cssText);
      return rules.filter((r) => r.includes('.cm-scroller') && view.dom.className.split(' ').some((c) => c.startsWith('ͼ') && r.includes(`.${c}`)) && r.includes('font-size'));
    };
    const reconfigured = vi.fn();
    const dispatch = view.dispatch.bind(view);
    view.dispatch = ((...args: Parameters<EditorView['dispatch']>) => {
      reconfigured();
      dispatch(...args);
    }) as EditorView['dispatch'];
    expect(look().join()).toContain('16px');
    result.rerender(shown('serif', 16));
    expect(reconfigured).not.toHaveBeenCalled();
    result.rerender(shown('monospace', 20));
    expect(reconfigured).toHaveBeenCalledTimes(1);
    expect(look().join()).toMatch(/monospace.*20px|20px.*monospace/);
  });

  it('empties the slot when it goes away', () => {
    const e = mount('x');
    expect(e.slot.current?.el).not.toBeNull();
    e.unmount();
    expect(e.slot.current).toBeNull();
  });

  it('offers the text area operations through el', () => {
    const e = mount('hello');
    const el = e.slot.current!.el!;
    act(() => el.setSelectionRange(1, 3));
    expect([el.selectionStart, el.selectionEnd]).toEqual([1, 3]);
    act(() => el.select());
    expect([el.selectionStart, el.selectionEnd]).toEqual([0, 5]);
    expect(el.lineHeight).toBe(28);
  });

  it('blinks the caret only once typing rests', () => {
    vi.useFakeTimers();
    try {
      const { view } = mount('abc');
      const layer = () => view().scrollDOM.querySelector('.cm-cursorLayer')!;
      // The library tells of the focus taken at mount 10 ms later; the rest counts from then.
      act(() => void vi.advanceTimersByTime(10 + caretBlinkAfterMs - 1));
      expect(layer().classList.contains('cm-caretBlinking')).toBe(false);
      act(() => void vi.advanceTimersByTime(1));
      expect(layer().classList.contains('cm-caretBlinking')).toBe(true);
      act(() => view().dispatch({ changes: { from: 3, insert: 'd' }, selection: { anchor: 4 }, userEvent: 'input.type' }));
      expect(layer().classList.contains('cm-caretBlinking')).toBe(false);
      act(() => void vi.advanceTimersByTime(caretBlinkAfterMs - 1));
      expect(layer().classList.contains('cm-caretBlinking')).toBe(false);
      act(() => void vi.advanceTimersByTime(1));
      expect(layer().classList.contains('cm-caretBlinking')).toBe(true);
      // Keys that come faster than the pause keep it steady until the pause after the last.
      for (let i = 0; i < 5; i++) {
        act(() => view().dispatch({ changes: { from: 0, insert: 'k' }, userEvent: 'input.type' }));
        act(() => void vi.advanceTimersByTime(caretBlinkAfterMs / 2));
        expect(layer().classList.contains('cm-caretBlinking')).toBe(false);
      }
      act(() => void vi.advanceTimersByTime(caretBlinkAfterMs / 2 - 1));
      expect(layer().classList.contains('cm-caretBlinking')).toBe(false);
      act(() => void vi.advanceTimersByTime(1));
      expect(layer().classList.contains('cm-caretBlinking')).toBe(true);
    } finally {
      vi.useRealTimers();
    }
  });

  it('moves the caret over the whole document with the navigation keys, and leaves deleting to typing', () => {
    const lines = Array.from({ length: 2000 }, (_, i) => `line ${i + 1}`);
    const text = `${lines.join('\n')}\n`;
    const e = mount(text);
    const sel = () => [e.view().state.selection.main.anchor, e.view().state.selection.main.head];
    act(() => caretTo(e.view(), 0));
    act(() => void key(e.view(), { key: 'End', ctrlKey: true }));
    expect(sel()).toEqual([text.length, text.length]);
    act(() => void key(e.view(), { key: 'Home', ctrlKey: true, shiftKey: true }));
    expect(sel()).toEqual([text.length, 0]);
    act(() => void key(e.view(), { key: 'Home', ctrlKey: true }));
    expect(sel()).toEqual([0, 0]);
    // Word moves and selection extension.
    act(() => void key(e.view(), { key: 'ArrowRight', ctrlKey: true }));
    expect(sel()).toEqual([4, 4]);
    act(() => void key(e.view(), { key: 'ArrowRight', shiftKey: true }));
    expect(sel()).toEqual([4, 5]);
    // Home and End go by the drawn line, which jsdom does not lay out: the desktop test covers them.
    // Select all through the library.
    act(() => void key(e.view(), { key: 'a', ctrlKey: true }));
    expect(sel()).toEqual([0, text.length]);
    // Backspace and Delete are the engine's typing, not a command of the library.
    act(() => caretTo(e.view(), 4));
    expect(key(e.view(), { key: 'Backspace' }).defaultPrevented).toBe(false);
    expect(key(e.view(), { key: 'Backspace', ctrlKey: true }).defaultPrevented).toBe(false);
    expect(key(e.view(), { key: 'Delete' }).defaultPrevented).toBe(false);
    expect(e.view().state.doc.toString()).toBe(text);
  });
});

describe('the focus at mount', () => {
  const long = 'a line of a long book\n'.repeat(4000);
  const focused = (view: EditorView) => document.activeElement === view.contentDOM;
  // The caret and selection the editor draws (without them the engine's own caret shows).
  const drawn = (view: EditorView) => !!view.scrollDOM.querySelector('.cm-cursorLayer') && !!view.scrollDOM.querySelector('.cm-selectionLayer');

  it.each([
    ['a short note', 'hello', true],
    ['a long book', long, false],
  ])('%s: the editor takes the focus and draws its caret, a long one only after its first frame, with the caret where it was', async (_name, text, atOnce) => {
    const e = mount(text);
    expect(focused(e.view())).toBe(atOnce);
    expect(drawn(e.view())).toBe(atOnce);
    await waitFor(() => expect(focused(e.view())).toBe(true), { timeout: 5000 });
    expect(drawn(e.view())).toBe(true);
    expect(e.view().state.selection.main.head).toBe(0);
  });

  it('a long book does not take the focus from a field focused before its first frame', async () => {
    const field = document.body.appendChild(document.createElement('input'));
    try {
      const e = mount(long);
      field.focus();
      // Past the latest moment the focus would have come.
      await act(() => new Promise<void>((resolve) => setTimeout(resolve, 400)));
      expect(document.activeElement).toBe(field);
      expect(focused(e.view())).toBe(false);
      // A click into it later finds the caret drawn as in any other editor.
      expect(drawn(e.view())).toBe(true);
    } finally {
      field.remove();
    }
  });
});
