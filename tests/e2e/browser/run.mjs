// Browser end-to-end tests: the built page served by Vite's preview server, in
// Debian's Chromium driven by playwright-core. Runs every *.pw.mjs beside this file.
import { spawn } from 'node:child_process';
import { readdirSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { setTimeout as sleep } from 'node:timers/promises';
import { chromium } from 'playwright-core';

const here = dirname(fileURLToPath(import.meta.url));
const root = join(here, '..', '..', '..');
const port = 4173 + Math.floor(Math.random() * 500);
// VELMORA_BROWSER_DIST previews another build than dist/ (a helper's own folder).
const outDir = process.env.VELMORA_BROWSER_DIST ?? join(root, 'dist');
const server = spawn('npx', ['vite', 'preview', '--outDir', outDir, '--port', String(port), '--strictPort', '--host', '127.0.0.1'], {
  cwd: root,
  stdio: ['ignore', 'ignore', 'inherit'],
  detached: true,
});
const base = `http://127.0.0.1:${port}`;
let passed = 0;
let failed = 0;
let browser;
try {
  for (let i = 0; ; i++) {
    try {
      if ((await fetch(base)).ok) break;
    } catch {
      if (i > 200) throw new Error('preview server did not start');
    }
    await sleep(50);
  }
  browser = await chromium.launch({
    executablePath: '/usr/bin/chromium',
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
  });
  for (const file of readdirSync(here).filter((f) => f.endsWith('.pw.mjs')).sort()) {
    const { tests } = await import(join(here, file));
    for (const t of tests) {
      const context = await browser.newContext();
      const page = await context.newPage();
      try {
        await t.run({ page, base });
        passed++;
        console.log(`ok   ${file} › ${t.name}`);
      } catch (e) {
        failed++;
        console.log(`FAIL ${file} › ${t.name}\n     ${e?.stack ?? e}`);
      } finally {
        await context.close();
      }
    }
  }
} finally {
  await browser?.close();
  try {
    process.kill(-server.pid);
  } catch {
    /* already gone */
  }
}
console.log(`browser: ${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
