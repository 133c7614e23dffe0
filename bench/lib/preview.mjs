// Waiting for the writing preview of a long document to be filled.
import { setTimeout as sleep } from 'node:timers/promises';

// Resolves once the preview holds the converted document and has not grown
// for 1.5 s (it fills in slices after the first conversion), so what is timed
// next is not the start-up's work. `run` evaluates a function in the page.
export async function previewSettled(run, timeout = 240_000) {
  const end = Date.now() + timeout;
  let last = -1;
  let since = Date.now();
  while (Date.now() < end) {
    // The frame is marked while pieces of the latest HTML are still to come:
    // they go on the page in growing steps, so the count can rest between two.
    const count = await run(() => {
      const frame = document.querySelector('iframe[title="预览"]');
      const body = frame?.contentDocument?.body;
      return body?.querySelector(':scope > :not(style)') && !frame.hasAttribute('data-filling') ? body.childElementCount : -1;
    });
    if (count !== last) {
      last = count;
      since = Date.now();
    } else if (count > 0 && Date.now() - since > 1500) return;
    await sleep(250);
  }
}
