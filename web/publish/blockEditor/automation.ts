// When a WebDriver session drives the page, the block benchmark reaches the
// block model through one frozen object, to time its reference in the same
// engine and page as the editor.
import { parseBlocks, serializeBlocks } from '../../blocks';

declare global {
  interface Window {
    __velmoraBlocks?: unknown;
  }
}

if (typeof window !== 'undefined' && typeof navigator !== 'undefined' && navigator.webdriver === true && !('__velmoraBlocks' in window)) {
  Object.defineProperty(window, '__velmoraBlocks', {
    value: Object.freeze({ parseBlocks, serializeBlocks }),
    configurable: false,
    enumerable: false,
    writable: false,
  });
}
