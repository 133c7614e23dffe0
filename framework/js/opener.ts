// Opening addresses with the system's handlers and showing files in the file manager.
import { invoke } from './core';

export function openUrl(url: string | URL): Promise<void> {
  return invoke('plugin:opener|open_url', { url: String(url) });
}

export function revealItemInDir(path: string | string[]): Promise<void> {
  return invoke('plugin:opener|reveal_item_in_dir', { paths: Array.isArray(path) ? path : [path] });
}

const externalSchemes = ['http:', 'https:', 'mailto:', 'tel:'];

/**
 * The link a click should hand to the system instead of the webview: a plain
 * primary click (no Alt or Meta) that the page has not cancelled, on a link that
 * opens a new browsing context (target "_blank", or Ctrl/Shift held), to a web,
 * mail or phone address. Null when the click is the page's own business.
 */
export function externalLinkOfClick(event: MouseEvent): string | null {
  if (event.defaultPrevented || event.button !== 0 || event.altKey || event.metaKey) return null;
  const start = event.target;
  if (!start || typeof (start as Element).closest !== 'function') return null;
  const anchor = (start as Element).closest('a');
  if (!anchor || !anchor.href) return null;
  const newContext = anchor.target === '_blank' || event.ctrlKey || event.shiftKey;
  if (!newContext) return null;
  let url: URL;
  try {
    url = new URL(anchor.href);
  } catch {
    return null;
  }
  return externalSchemes.includes(url.protocol) ? url.href : null;
}

let installed = false;

/** Installs the click handler once; the host's URL scope decides what actually opens. */
export function installLinkClickHandler(target: Window = window): void {
  if (installed) return;
  installed = true;
  // Bubble phase, so that a page handler that cancels the click wins.
  target.addEventListener('click', (event) => {
    const url = externalLinkOfClick(event);
    if (!url) return;
    event.preventDefault();
    openUrl(url).catch(() => {
      // Refused by the scope or no handler: there is nothing to fall back to.
    });
  });
}
