// The page's own tooltips, drawn from the `title` of the control under the
// pointer. The window system's would stand just below the pointer, over the
// control the pointer moves to next (the toolbar's second row, the next row
// of emoji); the host turns those off. These stand where they cover no other
// control if there is such a place, never take the pointer, and go the
// moment the pointer leaves their control, a key or a button is pressed, or
// anything scrolls. The `title` attributes stay as they are, for the
// accessible names and for a plain browser's own tooltips.
import { placeTooltip, type Rect } from './placement';

/** Resting on a control this long shows its tooltip. */
export const tooltipDelayMs = 500;
/** Moving on from one tooltip to the next control shows the next one this soon. */
export const browseDelayMs = 100;
/** How long after a tooltip went the next one still comes at the browsing pace. */
const browseWindowMs = 600;
/** Controls farther from the anchor than this cannot be under its tooltip. */
const neighbourhood = 320;

const controlSelector =
  'button, a[href], input, select, textarea, summary, [role="button"], [role="menuitem"], [role="tab"], [role="option"], [contenteditable="true"], [tabindex]:not([tabindex="-1"])';

function rectOf(el: Element): Rect {
  const r = el.getBoundingClientRect();
  return { left: r.left, top: r.top, width: r.width, height: r.height };
}

function near(a: Rect, b: Rect): boolean {
  return (
    b.left < a.left + a.width + neighbourhood &&
    b.left + b.width > a.left - neighbourhood &&
    b.top < a.top + a.height + neighbourhood &&
    b.top + b.height > a.top - neighbourhood
  );
}

function titled(target: EventTarget | null): HTMLElement | null {
  if (!(target instanceof Element)) return null;
  const el = target.closest<HTMLElement>('[title]');
  return el && (el.getAttribute('title') ?? '').trim() !== '' ? el : null;
}

/** Shows the page's tooltips in `doc` from now on; gives the function that stops it. */
export function installTooltips(doc: Document = document): () => void {
  const win = doc.defaultView ?? window;
  let anchor: HTMLElement | null = null;
  // Pressed, or its tooltip dismissed: nothing more until the pointer leaves it.
  let dismissed = false;
  let timer: ReturnType<typeof setTimeout> | null = null;
  let lastShownEnd = Number.NEGATIVE_INFINITY;
  let bubble: HTMLDivElement | null = null;

  const cancel = () => {
    if (timer !== null) clearTimeout(timer);
    timer = null;
  };
  const hide = () => {
    cancel();
    if (bubble && !bubble.hidden) {
      bubble.hidden = true;
      lastShownEnd = Date.now();
    }
  };
  const ensureBubble = (): HTMLDivElement => {
    if (bubble && bubble.isConnected) return bubble;
    bubble = doc.createElement('div');
    bubble.setAttribute('role', 'tooltip');
    bubble.dataset.testid = 'tooltip';
    bubble.hidden = true;
    Object.assign(bubble.style, {
      position: 'fixed',
      left: '0px',
      top: '0px',
      zIndex: '2147483647',
      pointerEvents: 'none',
      maxWidth: '320px',
      padding: '3px 8px',
      borderRadius: '4px',
      background: 'rgba(24, 24, 27, 0.92)',
      color: '#fff',
      font: '12px/1.5 system-ui, sans-serif',
      whiteSpace: 'pre-line',
      overflowWrap: 'anywhere',
      boxShadow: '0 2px 8px rgba(0, 0, 0, 0.2)',
    } satisfies Partial<CSSStyleDeclaration>);
    doc.body.appendChild(bubble);
    return bubble;
  };
  const show = () => {
    timer = null;
    const el = anchor;
    const text = el?.isConnected ? (el.getAttribute('title') ?? '').trim() : '';
    if (!el || text === '' || dismissed) return;
    const box = ensureBubble();
    box.textContent = text;
    box.style.visibility = 'hidden';
    box.hidden = false;
    const size = { width: box.offsetWidth, height: box.offsetHeight };
    const own = rectOf(el);
    const controls: Rect[] = [];
    for (const control of doc.querySelectorAll(controlSelector)) {
      if (control === el || control.contains(el) || el.contains(control) || box.contains(control)) continue;
      const r = rectOf(control);
      if (r.width > 0 && r.height > 0 && near(own, r)) controls.push(r);
    }
    const at = placeTooltip(own, size, { width: win.innerWidth, height: win.innerHeight }, controls);
    box.style.left = `${Math.round(at.left)}px`;
    box.style.top = `${Math.round(at.top)}px`;
    box.dataset.side = at.side;
    box.style.visibility = '';
  };
  const schedule = () => {
    cancel();
    const browsing = Date.now() - lastShownEnd < browseWindowMs;
    timer = setTimeout(show, browsing ? browseDelayMs : tooltipDelayMs);
  };

  const onOver = (event: Event) => {
    const el = titled(event.target);
    if (el === anchor) return;
    hide();
    anchor = el;
    dismissed = false;
    if (el) schedule();
  };
  const onOut = (event: Event) => {
    if (!anchor) return;
    const next = (event as PointerEvent).relatedTarget;
    if (next instanceof Node && anchor.contains(next)) return;
    hide();
    anchor = null;
    dismissed = false;
  };
  const dismiss = () => {
    hide();
    if (anchor) dismissed = true;
  };
  const forget = () => {
    hide();
    anchor = null;
  };

  const capture = { capture: true, passive: true } as const;
  const onDocument: Array<[string, (event: Event) => void]> = [
    ['pointerover', onOver],
    ['pointerout', onOut],
    ['pointerdown', dismiss],
    ['keydown', dismiss],
    ['wheel', dismiss],
    ['scroll', dismiss],
  ];
  for (const [type, listener] of onDocument) doc.addEventListener(type, listener, capture);
  win.addEventListener('blur', forget);
  return () => {
    forget();
    for (const [type, listener] of onDocument) doc.removeEventListener(type, listener, capture);
    win.removeEventListener('blur', forget);
    bubble?.remove();
    bubble = null;
  };
}
