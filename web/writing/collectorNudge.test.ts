// The nudge reserves gigabytes it never touches: none of it may stay.
import { setFlagsFromString } from 'node:v8';
import { runInNewContext } from 'node:vm';
import { expect, it } from 'vitest';
import { nudgeCollector } from './collectorNudge';

it('keeps none of what it reserved once collected', async () => {
  setFlagsFromString('--expose-gc');
  const collect = runInNewContext('gc') as () => void;
  collect();
  const before = process.memoryUsage().arrayBuffers;
  nudgeCollector();
  // A collected buffer's memory is freed by the engine's sweeper after the
  // collection, not within it: on a busy machine that can take a while.
  const held = () => process.memoryUsage().arrayBuffers - before;
  for (let round = 0; round < 50 && held() >= 64 << 20; round++) {
    collect();
    await new Promise((done) => setTimeout(done, 20));
  }
  // Less than one of the reserved pieces (256 MB each) stays.
  expect(held()).toBeLessThan(64 << 20);
});
