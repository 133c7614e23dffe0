// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { PreviewBody, sliceBudgetMs } from './previewBody';

const pieces = (...p: string[]) => p.map((x) => `<p>${x}</p>\n`).join('');

function setup(options: { sliced?: boolean } = {}) {
  const body = document.createElement('div');
  const queue: Array<() => void> = [];
  let clock = 0;
  const preview = new PreviewBody(body, {
    prepare: (piece) => piece.replace(/<script>.*?<\/script>/g, ''),
    schedule: (run) => {
      queue.push(run);
      return () => queue.splice(queue.indexOf(run), 1);
    },
    // Sliced: every piece takes longer than a slice may.
    now: () => (options.sliced ? (clock += sliceBudgetMs) : 0),
  });
  const drain = () => {
    while (queue.length > 0) queue.shift()!();
  };
  return { body, preview, queue, drain };
}

describe('PreviewBody', () => {
  it('shows the prepared pieces, and replaces only the pieces that changed', () => {
    const { body, preview } = setup();
    preview.show(pieces('a', 'b', 'c'));
    expect(body.innerHTML).toBe(pieces('a', 'b', 'c'));
    const [first, , third] = [...body.querySelectorAll('p')];
    preview.show(pieces('a', 'B!', 'c'));
    expect(body.innerHTML).toBe(pieces('a', 'B!', 'c'));
    const after = [...body.querySelectorAll('p')];
    expect(after[0]).toBe(first);
    expect(after[2]).toBe(third);
    preview.show(pieces('a', 'c', 'd'));
    expect(body.innerHTML).toBe(pieces('a', 'c', 'd'));
    preview.show('');
    expect(body.innerHTML).toBe('');
  });

  it('applies a large change in slices and lets a newer text take over from what is shown', () => {
    const { body, preview, queue, drain } = setup({ sliced: true });
    preview.show(pieces('1', '2', '3', '4'));
    expect(preview.pending).toBe(true);
    expect(body.querySelectorAll('p').length).toBeLessThan(4);
    queue.shift()!();
    preview.show(pieces('1', 'x', '4', '5'));
    drain();
    expect(preview.pending).toBe(false);
    expect(body.innerHTML).toBe(pieces('1', 'x', '4', '5'));
  });

  it('keeps the last piece when text is added after it (the converter trims its output)', () => {
    const { body, preview } = setup();
    preview.show('<p>a</p>\n<p>b</p>');
    const b = body.querySelectorAll('p')[1];
    preview.show('<p>a</p>\n<p>b</p>\n<p>c</p>');
    expect(body.querySelectorAll('p')[1]).toBe(b);
    expect(body.textContent).toBe('a\nb\nc\n');
  });

  it('shows each piece as prepared', () => {
    const { body, preview } = setup();
    preview.show('<p>a</p><script>x()</script>\n');
    expect(body.innerHTML).toBe('<p>a</p>\n');
  });

  it('keeps the pieces in order when a piece gives no nodes', () => {
    const { body, preview } = setup();
    preview.show('<script>a</script>\n<p>b</p>\n');
    preview.show('<p>a</p>\n<script>a</script>\n<p>b</p>\n');
    expect(body.innerHTML).toBe('<p>a</p>\n\n<p>b</p>\n');
  });
});
