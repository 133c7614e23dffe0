import { defineConfig } from 'vitest/config';

// Front-end benchmarks: plain test files that time their subject against a
// reference measured in the same run and print the ratio. Not part of `make test`.
export default defineConfig({
  oxc: { jsx: { runtime: 'automatic' } },
  test: {
    root: '.',
    include: ['bench/**/*.perf.ts'],
    environment: 'node',
    testTimeout: 600_000,
    reporters: ['verbose'],
  },
});
