import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { App } from './App';
import { ErrorBoundary } from './ErrorBoundary';
import { installGlobalErrorHandlers } from '../services/diagnostics/globalErrors';
import { loadLlmKey } from '../ai/llmKey';
import { isDesktopShell, startFileOpened, takeStartFile } from '../host/hostAdapter';
import { storageKeys, storageSetString } from '../host/storage';
import { installTooltips } from './tooltips/tooltipLayer';
import { preloadLazyViews } from './lazyView';

export const missingRootMessage = '#root 未找到，index.html 与 main 不同步';

// Past the start file's open by this long, its document has long been drawn, or its alert.
const failedOpenPreloadMs = 3000;

// The page's start-up. The handlers come first so that even a missing root
// element is recorded; that error is thrown, not caught, and nothing renders.
// The chat key is read from the secret store only after the first render: a
// store that is stopped or locked can take seconds to answer, and nothing of
// the first screen needs the key (what does follows it when it arrives).
export function bootstrap(doc: Document = document, loadKey: () => Promise<void> = loadLlmKey): Promise<void> {
  installGlobalErrorHandlers();
  const element = doc.getElementById('root');
  if (!element) throw new Error(missingRootMessage);
  // The host shows no tooltips of its own: the page places them.
  if (isDesktopShell) installTooltips(doc);
  const render = () =>
    createRoot(element).render(
      <StrictMode>
        <ErrorBoundary>
          <App />
        </ErrorBoundary>
      </StrictMode>,
    );
  // The start file is known before the first render, so no draft is
  // restored in its place. A failed key load reaches the ledger as an
  // unhandled rejection.
  // The views loaded at first use are fetched once the start's document is
  // drawn (the document wiring); a start file that could not be shown leaves
  // them to this.
  const preloadAfterFailedOpen = () => {
    void startFileOpened().then(() => setTimeout(() => void preloadLazyViews(), failedOpenPreloadMs));
  };
  return takeStartFile().then(
    (startFile) => {
      // The file is shown in the writing mode (opening it switches there):
      // the first screen is drawn in that mode, not first in the stored one
      // (the workbench, the board) with the scripts it loads.
      if (startFile !== null) storageSetString(storageKeys.velmoraAppMode, 'writing');
      render();
      preloadAfterFailedOpen();
      return loadKey();
    },
    (failure: unknown) => {
      render();
      throw failure;
    },
  );
}
