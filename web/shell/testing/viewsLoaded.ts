// Tests of the root component: the views that load at first use (the board,
// the dialogs) stand as "加载中" until their script has run; this waits until
// no view is loading any more. The first load of a view in a test run
// transforms its modules first, which can take seconds.
import { waitFor } from '@testing-library/react';

export async function viewsLoaded(): Promise<void> {
  await waitFor(
    () => {
      if (document.querySelector('[data-testid="view-loading"]')) throw new Error('a view is still loading');
    },
    { timeout: 20_000 },
  );
}
