// @vitest-environment jsdom
// The rich field: what it reports and when, and that typing is never
// interrupted by the list coming back parsed under it.
import { act, cleanup, fireEvent, render } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { EditableText } from './EditableText';

afterEach(cleanup);

function mount(html: string, onChange = vi.fn()) {
  const view = render(<EditableText html={html} onChange={onChange} placeholder="正文" tag="p" />);
  const field = view.container.querySelector('[data-rich-field]') as HTMLElement;
  return { view, field, onChange, rerender: (next: string) => view.rerender(<EditableText html={next} onChange={onChange} placeholder="正文" tag="p" />) };
}

/** Typing at the end of the field, as the engine reports it. */
function type(field: HTMLElement, text: string) {
  field.append(document.createTextNode(text));
  fireEvent.input(field);
}

describe('the rich field', () => {
  it.each(['普通一句', 'A & B < C > D', '<https://a.test?x=1&y=2>', '`a<b`', '&#42;不是强调&#42;', '<b onclick="x()">粗</b>', ''])(
    'reports nothing when focused and left without input: %j',
    (text) => {
      const { field, onChange } = mount(text);
      act(() => field.focus());
      fireEvent.blur(field);
      expect(onChange).not.toHaveBeenCalled();
    },
  );

  it('reports every input as HTML, and a last change on blur only when there was input', () => {
    const { field, onChange } = mount('价格');
    act(() => field.focus());
    type(field, ' <5 & 包邮');
    expect(onChange).toHaveBeenLastCalledWith('价格 &lt;5 &amp; 包邮');
    fireEvent.blur(field);
    expect(onChange).toHaveBeenCalledTimes(1);
  });

  it('never overwrites a focused field, also when the list comes back written differently', () => {
    const { field, rerender } = mount('一句');
    act(() => field.focus());
    type(field, '话 ');
    rerender('一句话');
    expect(field.innerHTML).toBe('一句话 ');
    // Once left, it shows what the document holds.
    fireEvent.blur(field);
    act(() => field.blur());
    rerender('一句话');
    expect(field.innerHTML).toBe('一句话');
  });

  it('shows a change from elsewhere (undo) while the caret is in it and no input waits', () => {
    const { field, rerender } = mount('一句');
    act(() => field.focus());
    type(field, '话');
    rerender('一句话');
    fireEvent.keyDown(field, { key: 'z', ctrlKey: true });
    rerender('一句');
    expect(field.innerHTML).toBe('一句');
    const onChange = vi.fn();
    fireEvent.blur(field);
    expect(onChange).not.toHaveBeenCalled();
  });

  it('fills a field that is not focused whenever the text changes', () => {
    const { field, rerender } = mount('旧');
    rerender('新 <b>粗</b>');
    expect(field.innerHTML).toBe('新 <b>粗</b>');
  });

  it('renders no handler, script or script address while keeping the stored text', () => {
    const text = '<img src=x onerror="alert(1)"><script>alert(2)</script><a href="javascript:alert(3)">点</a>';
    const { field, onChange } = mount(text);
    expect(field.querySelector('script')).toBeNull();
    expect(field.querySelector('img, a')).toBeNull();
    for (const node of field.querySelectorAll('*')) expect([...node.attributes].map((a) => a.name).filter((n) => n.startsWith('on'))).toEqual([]);
    // Shown as its source text.
    expect(field.textContent).toContain('<img src=x onerror="alert(1)">');
    act(() => field.focus());
    type(field, '加');
    expect(onChange).toHaveBeenLastCalledWith(`${text}加`);
  });

  it('cleans pasted markup', () => {
    const { field, onChange } = mount('');
    act(() => field.focus());
    const clipboardData = { getData: (kind: string) => (kind === 'text/html' ? '<meta charset="utf-8"><b style="color:red" onclick="x()">粗</b><script>alert(1)</script>' : '粗') };
    fireEvent.paste(field, { clipboardData });
    expect(onChange).toHaveBeenLastCalledWith('<b>粗</b>');
  });

  it('marks itself empty for the placeholder', () => {
    function Host() {
      const [html, setHtml] = useState('');
      return <EditableText html={html} onChange={setHtml} placeholder="正文" />;
    }
    const { container } = render(<Host />);
    const field = container.querySelector('[data-rich-field]') as HTMLElement;
    expect(field.dataset.empty).toBe('true');
    type(field, '字');
    expect(field.dataset.empty).toBe('false');
  });
});
