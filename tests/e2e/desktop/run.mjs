// Runs every *.e2e.mjs file beside this one (or those named on the command
// line). Each exports `tests`: a list of {name, run} taking the harness.
import { readdirSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import * as harness from './harness.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const only = process.argv.slice(2);
const files = readdirSync(here)
  .filter((f) => f.endsWith('.e2e.mjs'))
  .filter((f) => only.length === 0 || only.some((o) => f.includes(o)))
  .sort();

let passed = 0;
let failed = 0;
await harness.startDriver();
try {
  for (const file of files) {
    const { tests } = await import(join(here, file));
    for (const t of tests) {
      const started = Date.now();
      try {
        await t.run(harness);
        passed++;
        console.log(`ok   ${file} › ${t.name} (${Date.now() - started} ms)`);
      } catch (e) {
        failed++;
        console.log(`FAIL ${file} › ${t.name}\n     ${e?.stack ?? e}`);
      }
      const left = await harness.endLeftSessions();
      if (left > 0) console.log(`     ${left} driver session(s) left open by it, ended`);
    }
  }
} finally {
  harness.stopDriver();
}
console.log(`desktop: ${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
