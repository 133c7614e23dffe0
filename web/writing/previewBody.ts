// Keeps the preview page's body in step with the converted HTML piece by
// piece: a new text replaces only the top-level pieces that changed, so an
// edit in one paragraph of a long article costs one paragraph, and the page
// keeps its scroll position. A large change is made in slices, each a few
// milliseconds long, so typing is never held up for long; a newer text
// arriving meanwhile takes over from what is on the page by then.
//
// The pieces a long change makes are put on the page in a few large steps,
// not after each slice: each time the page changes the engine lays out its
// body again, and a slice's worth of pieces at a time made the first fill of
// a long article cost one layout of the growing page per slice (minutes at
// 1 MB). The first slice shows at once (the top of the article); after that
// the pieces are held back until there are as many as the change has shown
// so far, so the page is laid out a few times in all and the shown part
// keeps growing.
import { splitTopLevel } from './htmlBlocks';
import { ownCopy } from './ownCopy';

/** Milliseconds of work per slice before the page gets the thread back. */
export const sliceBudgetMs = 8;

export interface PreviewBodyOptions {
  /** Makes one piece safe to show (sanitised, local images resolved), as nodes to insert. */
  prepare: (piece: string) => DocumentFragment;
  /** Told when slices start to be pending and when the last one is done. */
  onPending?: (pending: boolean) => void;
  /** Schedules the next slice; a timeout by default. */
  schedule?: (run: () => void) => () => void;
  now?: () => number;
}

const byTimeout = (run: () => void) => {
  const timer = setTimeout(run, 0);
  return () => clearTimeout(timer);
};

// Pieces made but not yet on the page, and where they go.
interface Held {
  fragment: DocumentFragment;
  before: Node | null;
  pieces: number;
}

export class PreviewBody {
  // What the body shows: the pieces and the nodes each one became.
  private shown: string[] = [];
  private nodes: Node[][] = [];
  private cancel: (() => void) | null = null;
  private held: Held | null = null;
  private readonly prepare: (piece: string) => DocumentFragment;
  private readonly schedule: (run: () => void) => () => void;
  private readonly now: () => number;
  private readonly onPending: ((pending: boolean) => void) | undefined;
  private told = false;

  constructor(
    private readonly body: HTMLElement,
    options: PreviewBodyOptions,
  ) {
    this.prepare = options.prepare;
    this.schedule = options.schedule ?? byTimeout;
    this.now = options.now ?? (() => performance.now());
    this.onPending = options.onPending;
  }

  /** True while slices of an update are still to come. */
  get pending(): boolean {
    return this.cancel !== null;
  }

  show(html: string): void {
    this.cancel?.();
    this.cancel = null;
    // What is held goes on the page first, so that every shown piece's nodes
    // are in the body when the new text is compared with them.
    this.attachHeld();
    // The converter trims its output: the last piece would lack the line feed
    // it gets once something follows it, and so never match.
    const next = splitTopLevel(html.endsWith('\n') || html === '' ? html : `${html}\n`);
    const old = this.shown;
    let start = 0;
    while (start < old.length && start < next.length && old[start] === next[start]) start++;
    let oldEnd = old.length;
    let nextEnd = next.length;
    while (oldEnd > start && nextEnd > start && old[oldEnd - 1] === next[nextEnd - 1]) {
      oldEnd--;
      nextEnd--;
    }
    for (const list of this.nodes.slice(start, oldEnd)) for (const node of list) node.parentNode?.removeChild(node);
    this.shown.splice(start, oldEnd - start);
    this.nodes.splice(start, oldEnd - start);
    this.insert(next, start, nextEnd, start);
    this.tell();
  }

  private tell(): void {
    if (this.pending === this.told) return;
    this.told = this.pending;
    this.onPending?.(this.told);
  }

  /**
   * Inserts next[from..to) at `at` of what is shown, slice by slice;
   * `attached` counts the pieces of this change already on the page.
   */
  private insert(next: string[], from: number, to: number, at: number, attached = 0): void {
    const began = this.now();
    const doc = this.body.ownerDocument;
    // The pieces after the insertion do not move while it runs.
    this.held ??= { fragment: doc.createDocumentFragment(), before: this.followingNode(at), pieces: 0 };
    const held = this.held;
    let i = from;
    let pos = at;
    while (i < to) {
      const made = this.prepare(next[i]!);
      const nodes = [...made.childNodes];
      held.fragment.appendChild(made);
      // Kept for comparing with the next text: a slice would keep this whole
      // HTML alive for as long as the piece stays unchanged on the page.
      this.shown.splice(pos, 0, ownCopy(next[i]!));
      this.nodes.splice(pos, 0, nodes);
      held.pieces++;
      i++;
      pos++;
      if (i < to && this.now() - began >= sliceBudgetMs) {
        let shown = attached;
        if (held.pieces >= attached) {
          shown += held.pieces;
          this.attachHeld();
        }
        const resume = i;
        const resumeAt = pos;
        this.cancel = this.schedule(() => {
          this.cancel = null;
          this.insert(next, resume, to, resumeAt, shown);
          this.tell();
        });
        return;
      }
    }
    this.attachHeld();
  }

  private attachHeld(): void {
    const held = this.held;
    if (held === null) return;
    this.held = null;
    if (held.pieces > 0) this.body.insertBefore(held.fragment, held.before);
  }

  // The first node of the pieces after `pos`, or none (append).
  private followingNode(pos: number): Node | null {
    for (let k = pos; k < this.nodes.length; k++) {
      const first = this.nodes[k]![0];
      if (first) return first;
    }
    return null;
  }

  dispose(): void {
    this.cancel?.();
    this.cancel = null;
    this.held = null;
  }
}
