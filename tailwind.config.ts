import type { Config } from 'tailwindcss';

const token = (name: string) => `rgb(var(--color-${name}) / <alpha-value>)`;

export default {
  content: ['./web/**/*.{html,ts,tsx}'],
  darkMode: 'class',
  theme: {
    extend: {
      colors: {
        surface: token('surface'),
        ink: token('ink'),
        muted: token('muted'),
      },
    },
  },
  plugins: [],
} satisfies Config;
