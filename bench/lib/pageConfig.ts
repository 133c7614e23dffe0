import { defineConfig, type UserConfig } from 'vite';
import { fileURLToPath } from 'node:url';

/**
 * The Vite config of a benchmark page in the folder of `pageUrl` (the config's
 * own import.meta.url), built like the product (same transforms, production
 * mode) into build/`outName` unless BENCH_OUT names another folder.
 * BENCH_MINIFY=0 builds it unminified, for the source's names in a profile.
 */
export function benchPageConfig(pageUrl: string, outName: string): UserConfig {
  return defineConfig({
    root: fileURLToPath(new URL('.', pageUrl)),
    base: './',
    publicDir: false,
    logLevel: 'warn',
    oxc: { jsx: { runtime: 'automatic' } },
    css: { postcss: fileURLToPath(new URL('../../postcss.config.js', import.meta.url)) },
    build: {
      outDir: process.env.BENCH_OUT ?? fileURLToPath(new URL(`../../build/${outName}`, import.meta.url)),
      emptyOutDir: true,
      target: 'es2022',
      chunkSizeWarningLimit: 8192,
      minify: process.env.BENCH_MINIFY !== '0',
    },
  });
}
