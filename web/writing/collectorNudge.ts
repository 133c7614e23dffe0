// The garbage a very long document leaves on the page (a 10 MB document's
// conversion answer arriving in pieces and joined, the preview's pieces made
// and sanitised: some 300-400 MB) is there to collect once the document is
// closed, but this engine's collector mostly runs over what was allocated
// since its last run, and goes over everything only when the heap nears the
// size its last full run allowed, which a page holding a 10 MB document's
// conversion had set high; a page holding a short document allocates little.
// So 0.6-1.1 GB of the web process stayed after such a close, and grew over
// the next ones, until the engine's own memory release came in near its
// limit. Memory reserved for array buffers counts as heap without taking any
// pages while untouched: reserving gigabytes brings the heap past that size,
// and the collector goes over everything. Reserved at once on the close, it
// only made more partial runs; a couple of seconds later, with the page at
// rest, it brings the full one (the bench's NUDGE=1, the same from outside:
// the page's heap went back to 12 MB after it).

/** How much is reserved in all, in pieces this long: beyond what a page that held a 10-20 MB document's conversion allows. */
const reservedPieces = 8;
const pieceBytes = 256 * 1024 * 1024;

/** Has the collector run soon; nothing is kept. An engine that refuses the reservation collects when it will. */
export function nudgeCollector(): void {
  try {
    for (let i = 0; i < reservedPieces; i++) {
      const reserved = new ArrayBuffer(pieceBytes);
      void reserved;
    }
  } catch {
    // Refused (address space, a limit on memory): the collection comes later, nothing is lost.
  }
}

// When the writer last typed, pasted, dropped or pressed something. A
// collection over the whole heap waits until they have paused: one landing
// in a long paste's work held the page for seconds.
let lastInput = -Infinity;
let watching = false;
const inputs = ['keydown', 'paste', 'drop', 'pointerdown'] as const;

/** Starts noting the page's input, once; `msSinceInput` counts from what it saw. */
export function watchInput(): void {
  if (watching || typeof window === 'undefined') return;
  watching = true;
  const note = () => void (lastInput = Date.now());
  for (const type of inputs) window.addEventListener(type, note, { capture: true, passive: true });
}

/** Milliseconds since the last input the page saw once watched. */
export function msSinceInput(): number {
  return Date.now() - lastInput;
}
