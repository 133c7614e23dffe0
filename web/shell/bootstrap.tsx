import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { App } from './App';
import { ErrorBoundary } from './ErrorBoundary';
import { installGlobalErrorHandlers } from '../services/diagnostics/globalErrors';
import { loadLlmKey } from '../ai/llmKey';
import { isDesktopShell, takeStartFile } from '../host/hostAdapter';
import { installTooltips } from './tooltips/tooltipLayer';

export const missingRootMessage = '#root 未找到，index.html 与 main 不同步';

// The page's start-up. The handlers come first so that even a missing root
// element is recorded; that error is thrown, not caught, and nothing renders.
export function bootstrap(doc: Document = document, waitForKey: () => Promise<void> = loadLlmKey): Promise<void> {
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
  // A failed key load must not keep the page blank: render anyway and let
  // the rejection reach the ledger as an unhandled one. The start file is
  // known before the first render, so no draft is restored in its place.
  return Promise.all([waitForKey(), takeStartFile()]).then(render, (failure: unknown) => {
    render();
    throw failure;
  });
}
