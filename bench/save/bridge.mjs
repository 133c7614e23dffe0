// Saving a 10 MB document the way the page does (page → bridge → host → disk:
// write_text_file_cmd, timed in the page), against writing and fsyncing the
// same bytes in one process (this one: open, write, fsync, close, no process
// start). Alternating run by run; prints the pairwise ratios with their spread.
// Run by bench/save/run.sh under Xvfb; VELMORA_BINARY names the program.
import { closeSync, fsyncSync, mkdtempSync, openSync, readFileSync, rmSync, writeSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import * as harness from '../../tests/e2e/desktop/harness.mjs';

const runs = Number(process.env.RUNS ?? 15);
const dir = mkdtempSync(join(process.env.BENCH_DIR ?? tmpdir(), 'velmora-save-bridge-'));

// The same document on both sides: mixed Latin and Chinese Markdown, 10 MiB of UTF-8.
function documentText() {
  // Kept in step with the page's copy below.
  const para = '## 第一节 标题\n\nSome **bold** text, 一些中文内容，还有 `code` 与 [链接](https://example.com)。\n\n';
  const bytes = Buffer.byteLength(para);
  return para.repeat(Math.floor((10 * 1024 * 1024) / bytes));
}

function quantile(sorted, q) {
  const i = (sorted.length - 1) * q;
  const lo = Math.floor(i);
  return sorted[lo] + (sorted[Math.ceil(i)] - sorted[lo]) * (i - lo);
}

const text = documentText();
const bytes = Buffer.from(text, 'utf8');
await harness.startDriver();
const app = await harness.openApp();
try {
  // The page builds the same text itself: 10 MB through WebDriver would only time WebDriver.
  await app.execute(() => {
    const para = '## 第一节 标题\n\nSome **bold** text, 一些中文内容，还有 `code` 与 [链接](https://example.com)。\n\n';
    const size = new TextEncoder().encode(para).length;
    window.__benchDoc = para.repeat(Math.floor((10 * 1024 * 1024) / size));
  });
  const pageTarget = join(dir, 'page.md');
  const refTarget = join(dir, 'reference.md');
  const page = [];
  const reference = [];
  for (let i = 0; i < runs + 1; i++) {
    const r = await app.executeAsync((path, done) => {
      const t0 = performance.now();
      window.__velmoraBridge.invoke('write_text_file_cmd', { path, content: window.__benchDoc }).then(
        () => done({ ms: performance.now() - t0 }),
        (e) => done({ error: String(e) }),
      );
    }, pageTarget);
    if (r.error) throw new Error(`save failed: ${r.error}`);
    const t0 = performance.now();
    const fd = openSync(refTarget, 'w');
    writeSync(fd, bytes);
    fsyncSync(fd);
    closeSync(fd);
    const refMs = performance.now() - t0;
    if (i === 0) continue; // the first pair warms caches on both sides
    page.push(r.ms);
    reference.push(refMs);
    await sleep(50);
  }
  if (!readFileSync(pageTarget).equals(bytes)) throw new Error('the page saved other bytes than the reference wrote');
  const ratios = page.map((p, i) => p / reference[i]).sort((a, b) => a - b);
  const med = (v) => quantile([...v].sort((a, b) => a - b), 0.5);
  console.log(
    `save ${(bytes.length / 1048576).toFixed(1)} MiB, ${runs} alternating pairs: page → host → disk median ${med(page).toFixed(1)} ms, ` +
      `write + fsync in one process median ${med(reference).toFixed(1)} ms`,
  );
  console.log(
    `ratio page/reference: median ${quantile(ratios, 0.5).toFixed(2)}, quartiles ${quantile(ratios, 0.25).toFixed(2)}–` +
      `${quantile(ratios, 0.75).toFixed(2)}, range ${ratios[0].toFixed(2)}–${ratios[ratios.length - 1].toFixed(2)}`,
  );
} finally {
  await app.deleteSession();
  harness.stopDriver();
  rmSync(dir, { recursive: true, force: true });
}
