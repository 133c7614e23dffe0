import { defineConfig } from 'vitest/config';
import { fileURLToPath } from 'node:url';

// The host embeds exactly what this build writes to dist/: the page, one main
// script, one style sheet and the framework's three on-demand modules.
export default defineConfig({
  root: 'web',
  base: '/',
  publicDir: false,
  oxc: { jsx: { runtime: 'automatic' } },
  server: { host: '127.0.0.1', port: 5273, strictPort: true },
  build: {
    outDir: fileURLToPath(new URL('./dist', import.meta.url)),
    emptyOutDir: true,
    target: 'es2022',
    modulePreload: { polyfill: false },
    cssCodeSplit: false,
    rolldownOptions: {
      input: { main: fileURLToPath(new URL('./web/index.html', import.meta.url)) },
      output: {
        entryFileNames: 'assets/[name]-[hash].js',
        chunkFileNames: 'assets/[name]-[hash].js',
        // The one style sheet is named after the main script it belongs to.
        assetFileNames: (info) =>
          info.names?.some((n) => n.endsWith('.css')) ? 'assets/main-[hash][extname]' : 'assets/[name]-[hash][extname]',
      },
    },
  },
  test: {
    root: '.',
    include: ['web/**/*.test.{ts,tsx}', 'framework/js/**/*.test.ts'],
    environment: 'node',
    passWithNoTests: true,
  },
});
