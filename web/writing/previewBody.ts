// Keeps the preview page's body in step with the converted HTML piece by
// piece: a new text replaces only the top-level pieces that changed, so an
// edit in one paragraph of a long article costs one paragraph, and the page
// keeps its scroll position. A large change is applied in slices, each a few
// milliseconds long, so typing is never held up for long; a newer text
// arriving meanwhile takes over from what is on the page by then.
import { splitTopLevel } from './htmlBlocks';
import { ownCopy } from './ownCopy';

/** Milliseconds of work per slice before the page gets the thread back. */
export const sliceBudgetMs = 8;

export interface PreviewBodyOptions {
  /** Makes one piece safe to show (sanitised, local images resolved). */
  prepare: (piece: string) => string;
  /** Schedules the next slice; a timeout by default. */
  schedule?: (run: () => void) => () => void;
  now?: () => number;
}

const byTimeout = (run: () => void) => {
  const timer = setTimeout(run, 0);
  return () => clearTimeout(timer);
};

export class PreviewBody {
  // What the body shows: the pieces and the nodes each one became.
  private shown: string[] = [];
  private nodes: Node[][] = [];
  private cancel: (() => void) | null = null;
  private readonly prepare: (piece: string) => string;
  private readonly schedule: (run: () => void) => () => void;
  private readonly now: () => number;

  constructor(
    private readonly body: HTMLElement,
    options: PreviewBodyOptions,
  ) {
    this.prepare = options.prepare;
    this.schedule = options.schedule ?? byTimeout;
    this.now = options.now ?? (() => performance.now());
  }

  /** True while slices of an update are still to come. */
  get pending(): boolean {
    return this.cancel !== null;
  }

  show(html: string): void {
    this.cancel?.();
    this.cancel = null;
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
  }

  /** Inserts next[from..to) at `at` of what is shown, slice by slice. */
  private insert(next: string[], from: number, to: number, at: number): void {
    const began = this.now();
    const doc = this.body.ownerDocument;
    let i = from;
    let pos = at;
    while (i < to) {
      const before = this.followingNode(pos);
      const template = doc.createElement('template');
      template.innerHTML = this.prepare(next[i]!);
      const made = [...template.content.childNodes];
      this.body.insertBefore(template.content, before);
      // Kept for comparing with the next text: a slice would keep this whole
      // HTML alive for as long as the piece stays unchanged on the page.
      this.shown.splice(pos, 0, ownCopy(next[i]!));
      this.nodes.splice(pos, 0, made);
      i++;
      pos++;
      if (i < to && this.now() - began >= sliceBudgetMs) {
        const resume = i;
        const resumeAt = pos;
        this.cancel = this.schedule(() => {
          this.cancel = null;
          this.insert(next, resume, to, resumeAt);
        });
        return;
      }
    }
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
  }
}
