// When a WebDriver session drives the page, the end-to-end tests and the
// benchmark reach the export primitives through one frozen object, to check
// them in the real engine. It offers nothing a driven page could not do.
import { measureHtmlHeight, picturesDrawnApart, rasterizeHtml, rasterizeHtmlToPixels, svgDataUrl, svgForeignObject, loadImageElement } from './export/rasterize';
import { sanitizeHtml } from './export/sanitize';
import { printHtml } from './export/print';
import { createShareLink } from './share/createShareLink';
import './blockEditor/automation';

declare global {
  interface Window {
    __velmoraPublish?: unknown;
  }
}

if (typeof window !== 'undefined' && typeof navigator !== 'undefined' && navigator.webdriver === true && !('__velmoraPublish' in window)) {
  Object.defineProperty(window, '__velmoraPublish', {
    value: Object.freeze({ rasterizeHtml, rasterizeHtmlToPixels, picturesDrawnApart, measureHtmlHeight, sanitizeHtml, svgForeignObject, svgDataUrl, loadImageElement, printHtml, createShareLink }),
    configurable: false,
    enumerable: false,
    writable: false,
  });
}
