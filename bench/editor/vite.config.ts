import { defineConfig } from 'vite';
import { fileURLToPath } from 'node:url';

// The benchmark page, built like the product (same transforms, production mode).
export default defineConfig({
  root: fileURLToPath(new URL('.', import.meta.url)),
  base: './',
  publicDir: false,
  logLevel: 'warn',
  oxc: { jsx: { runtime: 'automatic' } },
  css: { postcss: fileURLToPath(new URL('../../postcss.config.js', import.meta.url)) },
  build: {
    outDir: process.env.BENCH_OUT ?? fileURLToPath(new URL('../../build/bench-editor', import.meta.url)),
    emptyOutDir: true,
    target: 'es2022',
    chunkSizeWarningLimit: 8192,
    // The profiling tool builds it unminified, for the source's names.
    minify: process.env.BENCH_MINIFY !== '0',
  },
});
