// A frame's load, or the time limit, whichever comes first: a frame whose
// load never fires must not hold an export up for ever.
export function loadedOrLater(frame: HTMLIFrameElement, ms: number): Promise<void> {
  return new Promise((resolve) => {
    const timer = setTimeout(resolve, ms);
    frame.addEventListener(
      'load',
      () => {
        clearTimeout(timer);
        resolve();
      },
      { once: true },
    );
  });
}
