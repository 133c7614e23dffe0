// The nudge reserves gigabytes it never touches: none of it may stay.
import { setFlagsFromString } from 'node:v8';
import { runInNewContext } from 'node:vm';
import { expect, it } from 'vitest';
import { nudgeCollector } from './collectorNudge';

it('keeps none of what it reserved once collected', () => {
  setFlagsFromString('--expose-gc');
  const collect = runInNewContext('gc') as () => void;
  collect();
  const before = process.memoryUsage().arrayBuffers;
  nudgeCollector();
  collect();
  expect(process.memoryUsage().arrayBuffers - before).toBeLessThan(1 << 20);
});
