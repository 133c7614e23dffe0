import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { App } from './App';
import { ErrorBoundary } from './ErrorBoundary';
import { installGlobalErrorHandlers } from '../services/diagnostics/globalErrors';
import { loadLlmKey } from '../ai/llmKey';
import { isDesktopShell, takeStartFile } from '../host/hostAdapter';
import { installTooltips } from './tooltips/tooltipLayer';
import { preloadLazyViews } from './lazyView';

export const missingRootMessage = '#root 未找到，index.html 与 main 不同步';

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
  // The views loaded at first use are fetched once the first screen is drawn.
  const preloadAfterPaint = () => {
    if (typeof requestAnimationFrame !== 'function') return;
    requestAnimationFrame(() => setTimeout(() => void preloadLazyViews(), 0));
  };
  return takeStartFile().then(
    () => {
      render();
      preloadAfterPaint();
      return loadKey();
    },
    (failure: unknown) => {
      render();
      throw failure;
    },
  );
}
