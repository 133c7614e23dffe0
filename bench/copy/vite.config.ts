import { defineConfig } from 'vite';
import { fileURLToPath } from 'node:url';

// The reference as one classic script, to be run in the app's page by the driver.
export default defineConfig({
  logLevel: 'warn',
  publicDir: false,
  build: {
    outDir: process.env.BENCH_OUT ?? fileURLToPath(new URL('../../build/bench-copy', import.meta.url)),
    emptyOutDir: true,
    target: 'es2022',
    lib: { entry: fileURLToPath(new URL('reference.ts', import.meta.url)), formats: ['iife'], name: 'copyReference', fileName: () => 'reference.js' },
  },
});
