// A frame's load, or the time limit, whichever comes first: a frame whose
// load never fires must not hold an export up for ever. Tells which came.
export function loadedOrLater(frame: HTMLIFrameElement, ms: number): Promise<boolean> {
  return new Promise((resolve) => {
    const timer = setTimeout(() => resolve(false), ms);
    frame.addEventListener(
      'load',
      () => {
        clearTimeout(timer);
        resolve(true);
      },
      { once: true },
    );
  });
}
