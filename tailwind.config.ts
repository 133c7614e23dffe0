import type { Config } from 'tailwindcss';

// The seven colour tokens are custom properties; the dark theme and the paper
// scope only swap their values, so every utility reads the token where it is
// used. An opacity suffix ("bg-surface/85") mixes the token with transparent.
const tokenNames = ['surface', 'surface-muted', 'border', 'ink', 'ink-muted', 'accent', 'accent-ink'] as const;

interface AlphaArgs {
  opacityValue?: string;
  opacityVariable?: string;
}

export function tokenColor(name: string) {
  return ({ opacityValue, opacityVariable }: AlphaArgs = {}): string => {
    const base = `var(--color-${name})`;
    // Without a suffix the generator passes its own opacity variable; the
    // plain token is what we want then.
    if (opacityValue === undefined || opacityVariable !== undefined) return base;
    const n = Number(opacityValue);
    const share = Number.isFinite(n) ? `${+(n * 100).toFixed(4)}%` : `calc(${opacityValue} * 100%)`;
    return `color-mix(in oklab, ${base} ${share}, transparent)`;
  };
}

export default {
  content: ['./web/**/*.{html,ts,tsx}'],
  theme: {
    extend: {
      // The generator accepts a colour function, though its types do not say so.
      colors: Object.fromEntries(tokenNames.map((name) => [name, tokenColor(name)])) as unknown as Record<string, string>,
    },
  },
  plugins: [],
} satisfies Config;
