import postcss from 'postcss';
import tailwindcss from 'tailwindcss';
import { describe, expect, it } from 'vitest';
import config from '../../tailwind.config';

async function utilities(classes: string): Promise<string> {
  const result = await postcss([tailwindcss({ ...config, content: [{ raw: `<div class="${classes}"></div>`, extension: 'html' }] })]).process(
    '@tailwind utilities;',
    { from: undefined },
  );
  return result.css.replace(/\s+/g, ' ');
}

describe('colour tokens as theme colours', () => {
  it.each([
    ['bg-surface', 'background-color: var(--color-surface)'],
    ['bg-surface-muted', 'background-color: var(--color-surface-muted)'],
    ['text-ink-muted', 'color: var(--color-ink-muted)'],
    ['text-accent-ink', 'color: var(--color-accent-ink)'],
    ['border-border', 'border-color: var(--color-border)'],
    ['fill-accent', 'fill: var(--color-accent)'],
    ['stroke-ink', 'stroke: var(--color-ink)'],
    ['bg-surface/85', 'background-color: color-mix(in oklab, var(--color-surface) 85%, transparent)'],
    ['ring-accent/40', '--tw-ring-color: color-mix(in oklab, var(--color-accent) 40%, transparent)'],
    ['text-ink/[.33]', 'color: color-mix(in oklab, var(--color-ink) 33%, transparent)'],
  ])('%s', async (cls, declaration) => {
    expect(await utilities(cls)).toContain(declaration);
  });
});
