// @vitest-environment jsdom
import { act, cleanup, render, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { longPauseMs, shortDocument } from '../previewRender';
import { extractOutline, type OutlineEntry } from './outline';
import { useOutline } from './useOutline';

afterEach(cleanup);

let seen: OutlineEntry[] = [];
function Probe({ text }: { text: string }) {
  seen = useOutline(text);
  return null;
}

// A long text of many headings, a fence among them: read in many slices.
const long = Array.from({ length: 12_000 }, (_, i) => (i === 500 ? '```\n# fenced\n```\n\n' : `## 标题 ${i}\n\n正文一句。\n\n`)).join('');
const at = (text: string, i: number, insert: string, cut = 0) => text.slice(0, i) + insert + text.slice(i + cut);

describe('the outline once it has settled', () => {
  // Each row: the texts given one after another.
  const rows: Array<[string, string[]]> = [
    ['a long text', [long]],
    ['a heading typed into a long text', [long, at(long, 40_000, '\n# 新的\n')]],
    ['a long text cut to a short one, then back', [long, '# a\n## b', long]],
    ['a fence opened at the start of a long text', [long, at(long, 0, '```\n')]],
    ['a short text grown long', ['# a', at(long, 0, '# a\n')]],
  ];
  it.each(rows)('%s: the outline of the latest text', async (_, texts) => {
    expect(long.length).toBeGreaterThan(shortDocument);
    const { rerender } = render(<Probe text={texts[0]!} />);
    for (const text of texts) {
      rerender(<Probe text={text} />);
      const expected = extractOutline(text);
      await waitFor(() => expect(seen).toEqual(expected), { timeout: 10_000 });
    }
  });

  it('a text given while the last one is still being read takes over, and the outline before stays meanwhile', async () => {
    const longer = long.repeat(4);
    const first = at(longer, 0, '# first\n');
    const { rerender } = render(<Probe text={first} />);
    await waitFor(() => expect(seen[0]?.text).toBe('first'), { timeout: 10_000 });
    const shown = seen;
    const second = at(longer, 0, '# second\n');
    const third = at(longer, 0, '# third\n');
    rerender(<Probe text={second} />);
    // Past the pause: the second text's reading has begun but not ended.
    await act(() => new Promise((done) => setTimeout(done, longPauseMs + 5)));
    expect(seen).toBe(shown);
    rerender(<Probe text={third} />);
    await waitFor(() => expect(seen[0]?.text).toBe('third'), { timeout: 10_000 });
    expect(seen).toEqual(extractOutline(third));
  });
});
