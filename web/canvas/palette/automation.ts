// When a WebDriver session drives the page, the benchmark can take the palette
// out of the root component's render (list and component both) to measure what
// it costs the board. Nothing else reads or changes this switch.

let mounted = true;

const driven = typeof window !== 'undefined' && typeof navigator !== 'undefined' && navigator.webdriver === true;

/** False only after a driven page switched the palette off; until its next load. */
export function paletteMounted(): boolean {
  return mounted;
}

declare global {
  interface Window {
    __velmoraPalette?: unknown;
  }
}

if (driven && !('__velmoraPalette' in window)) {
  Object.defineProperty(window, '__velmoraPalette', {
    value: Object.freeze({
      setMounted: (on: boolean) => {
        mounted = on === true;
      },
    }),
    configurable: false,
    enumerable: false,
    writable: false,
  });
}
