import { defineConfig } from 'vitest/config';
import { fileURLToPath } from 'node:url';

// The host embeds exactly what this build writes to dist/: the page, the
// main script (everything the start runs), one style sheet, the framework's
// three on-demand modules and the scripts of the views that load at first use
// (web/shell/lazyView.tsx).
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
    // The main script is large by design (it is stored compressed).
    chunkSizeWarningLimit: 4096,
    rolldownOptions: {
      input: { main: fileURLToPath(new URL('./web/index.html', import.meta.url)) },
      output: {
        entryFileNames: 'assets/[name]-[hash].js',
        chunkFileNames: 'assets/[name]-[hash].js',
        // The framework's on-demand modules stay files of their own even when
        // only one of them is imported, so each loads only when it is needed.
        codeSplitting: {
          // Only the module itself: its imports (the core) stay in the main script.
          includeDependenciesRecursively: false,
          groups: [
            ...['event', 'window', 'webview'].map((name) => ({
              name,
              test: new RegExp(`framework/js/${name}\\.ts$`),
            })),
            // Everything the start runs is one script beside the entry, not a
            // dozen small ones shared with the views that load later.
            { name: 'start', tags: ['$initial' as const] },
          ],
        },
        // The one style sheet is named after the main script it belongs to.
        assetFileNames: (info) =>
          info.names?.some((n) => n.endsWith('.css')) ? 'assets/main-[hash][extname]' : 'assets/[name]-[hash][extname]',
      },
    },
  },
  test: {
    root: '.',
    include: ['web/**/*.test.{ts,tsx}', 'framework/js/**/*.test.ts', 'tools/*.test.mjs'],
    environment: 'node',
    passWithNoTests: true,
    // The suites share the machine with builds and browsers; a per-test limit of a few seconds turns a slow
    // machine into failures. Hangs are still caught, just later.
    testTimeout: 30_000,
    hookTimeout: 30_000,
  },
});
