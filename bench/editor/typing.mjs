// A round of typing on the benchmark page, as every editor benchmark types:
// the caret at the end of a line mid-document, then a key every 100 ms
// (every tenth an Enter). Gives what the page measured for those keys.
import { setTimeout as sleep } from 'node:timers/promises';

export async function typeRound(page, keys) {
  await sleep(500);
  await page.evaluate(() => window.__bench.focusEnd());
  await sleep(300);
  await page.evaluate(() => window.__bench.take());
  for (let k = 0; k < keys; k++) {
    await page.keyboard.press(k % 10 === 9 ? 'Enter' : 'abcdefghi'[k % 10]);
    await sleep(100);
  }
  await sleep(400);
  return page.evaluate(() => window.__bench.take());
}
