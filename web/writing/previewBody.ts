// Keeps the preview page's body in step with the converted HTML piece by
// piece: a new text replaces only the top-level pieces that changed, so an
// edit in one paragraph of a long article costs one paragraph, and the page
// keeps its scroll position. A large change is made in slices, each a few
// milliseconds long, so typing is never held up for long; a newer text
// arriving meanwhile takes over from what is on the page by then.
//
// The pieces a long change makes are put on the page in steps, not after each
// slice: each time the page changes the engine lays out its body again, and
// a slice's worth of pieces at a time made the first fill of a long article
// cost one layout of the growing page per slice. The first slice shows at
// once (the top of the article); after that the pieces are held back until
// there are as many as the change has shown so far, so the shown part keeps
// growing in few layouts, but no step holds more HTML than the engine lays
// out in a few tens of milliseconds, and the engine draws the page between
// steps (previewPacing.ts). The layout of what is there already costs a step
// little. (Letting the engine skip pieces out of sight with
// `content-visibility: auto` made each step cost more the longer the page:
// seconds a step at 20,000 paragraphs.)
//
// The steps of a change of many pieces stand in plain blocks of their own
// (placeStep): the engine lays out the body's children one by one at each
// step, so thousands of them made every step cost the whole page. A large
// list's items and a text shown in parts go into such blocks inside their
// shell; a long table's rows into consecutive tables (previewTables.ts).
//
// A single piece too large for a slice (largePieces.ts) is cut into parts
// that go into its shell slice by slice, held back and put on the page the
// same way; until its last part is in, the piece counts as not shown, so a
// newer text that arrives meanwhile makes it again. Where the cuts come
// worked out with the HTML (previewPlan.ts), the page cuts nothing itself.
import { splitTopLevel } from './htmlBlocks';
import { joinedParts, largePiece, largePieceParts, type CutPiece } from './largePieces';
import { plannedPieces, withLastLineFeed, type PreviewPlan } from './previewPlan';
import { frameWorkMs, MakeRate, nextSlice, sliceBudgetMs, StepSize } from './previewPacing';
import { PreviewTables } from './previewTables';

/** The steps of a change of at least this many pieces go into groups of their own (see `placeStep`). */
export const groupFrom = 16;

// Elements whose children may stand in a plain block of their own without
// changing how they show (not a table's parts, not a numbered list's items).
const groupsInside = new Set(['ul', 'div', 'section', 'blockquote', 'dl', 'li']);

export interface PreviewBodyOptions {
  /**
   * Makes pieces safe to show (sanitised, local images resolved), as nodes to
   * insert, a fragment a piece; `context` names the element they go into (a
   * body by default).
   */
  prepare: (pieces: readonly string[], context?: string) => DocumentFragment[];
  /** Told when slices start to be pending and when the last one is done. */
  onPending?: (pending: boolean) => void;
  /** Schedules the next slice, `afterFrame`: once the page has been drawn (nextSlice by default). */
  schedule?: (run: () => void, afterFrame: boolean) => () => void;
  now?: () => number;
  /** Has the engine style and lay out the page now (timed after each step); reads the body's height by default. */
  layout?: () => void;
}

// Pieces made but not yet on the page, and where they go; parts of a large
// piece made but not yet in its shell.
interface Held {
  fragment: DocumentFragment;
  before: Node | null;
  pieces: number;
  /** The HTML they were made of, in code units. */
  size: number;
  parts: Array<{ shell: Node; fragment: DocumentFragment }>;
  /** Part of a change of many pieces: they go into groups (placeStep). */
  grouped: boolean;
}

// What is left of one change, in order: top-level pieces (a large one maybe
// cut already), or the parts of a large piece (then its last entry marks it
// shown).
type Work =
  | { kind: 'piece'; html: string; parts: CutPiece | undefined }
  | { kind: 'part'; part: string | CutPiece; shell: Node; context: string }
  | { kind: 'shown'; html: string; pos: number };

// Never equal to a piece: what a large piece counts as until it is all in.
const partlyShown = '\u0000';

/** Pieces and parts made together at most (see plainRun). */
const runLength = 32;
const runSize = 4096;

// A piece or part small enough to be made whole, never cut.
function isPlain(item: Work): item is Exclude<Work, { kind: 'shown' }> {
  if (item.kind === 'shown') return false;
  const made = item.kind === 'part' ? item.part : (item.parts ?? item.html);
  return typeof made === 'string' && made.length <= largePiece;
}

function plainHtml(item: Exclude<Work, { kind: 'shown' }>): string {
  return item.kind === 'part' ? (item.part as string) : item.html;
}

// About how much HTML an item puts on the page once made (a large piece: its shell).
function madeLength(item: Work): number {
  if (item.kind === 'shown') return 0;
  const made = item.kind === 'part' ? item.part : (item.parts ?? item.html);
  if (typeof made !== 'string') return made.shell.length;
  return made.length > largePiece ? 0 : made.length;
}

export class PreviewBody {
  // What the body shows: the pieces and the nodes each one became.
  private shown: string[] = [];
  private nodes: Node[][] = [];
  private cancel: (() => void) | null = null;
  private held: Held | null = null;
  // The plain blocks that hold a step's pieces (placeStep).
  private readonly groups = new WeakSet<Node>();
  // A large piece's nodes by its element, for the tables that continue it.
  private readonly largeNodes = new WeakMap<Node, Node[]>();
  private readonly tables = new PreviewTables((first, table) => this.largeNodes.get(first)?.push(table));
  private readonly prepare: (pieces: readonly string[], context?: string) => DocumentFragment[];
  private readonly schedule: (run: () => void, afterFrame: boolean) => () => void;
  // When the slices since the page was last drawn began.
  private drawnAt = 0;
  private readonly now: () => number;
  private readonly layout: () => void;
  private readonly onPending: ((pending: boolean) => void) | undefined;
  private readonly step = new StepSize();
  private readonly making = new MakeRate();
  private told = false;
  // The length of the HTML the last prepared piece or part was made of (a
  // large one's shell only: its parts count as they come).
  private madeSize = 0;

  constructor(
    private readonly body: HTMLElement,
    options: PreviewBodyOptions,
  ) {
    this.prepare = options.prepare;
    this.schedule = options.schedule ?? nextSlice;
    this.now = options.now ?? (() => performance.now());
    this.layout = options.layout ?? (() => void this.body.offsetHeight);
    this.onPending = options.onPending;
  }

  /** True while slices of an update are still to come. */
  get pending(): boolean {
    return this.cancel !== null;
  }

  /**
   * Shows `html`; `plan`, when given, was made for its end from `offset` on
   * (what stands before, a style element, joins the first piece).
   */
  show(html: string, plan: PreviewPlan | null = null, offset = 0): void {
    this.cancel?.();
    this.cancel = null;
    // A change starts small: its content may be dearer to lay out than the last one's.
    this.step.startChange();
    this.drawnAt = this.now();
    // What is held goes on the page first, so that every shown piece's nodes
    // are in the body when the new text is compared with them.
    this.attachHeld();
    // The converter trims its output: the last piece would lack the line feed
    // it gets once something follows it, and so never match.
    const planned = plan === null ? null : plannedPieces(html, plan, offset);
    const next = planned ?? splitTopLevel(withLastLineFeed(html));
    const large = planned === null ? null : plan!.large;
    const old = this.shown;
    let start = 0;
    while (start < old.length && start < next.length && old[start] === next[start]) start++;
    let oldEnd = old.length;
    let nextEnd = next.length;
    while (oldEnd > start && nextEnd > start && old[oldEnd - 1] === next[nextEnd - 1]) {
      oldEnd--;
      nextEnd--;
    }
    // What stays is compared with the next text as the newest text's pieces:
    // the shown pieces are slices of the latest HTML alone (which the page
    // holds anyway), never of an older one, and no piece is copied.
    for (let k = 0; k < start; k++) old[k] = next[k]!;
    for (let k = oldEnd, j = nextEnd; k < old.length; k++, j++) old[k] = next[j]!;
    for (const list of this.nodes.slice(start, oldEnd)) {
      for (const node of list) {
        const parent = node.parentNode;
        parent?.removeChild(node);
        // A group left empty goes too.
        if (parent !== null && parent.firstChild === null && this.groups.has(parent)) parent.parentNode?.removeChild(parent);
      }
    }
    this.shown.splice(start, oldEnd - start);
    this.nodes.splice(start, oldEnd - start);
    this.insert(next, start, nextEnd, start, large);
    this.tell();
  }

  private tell(): void {
    if (this.pending === this.told) return;
    this.told = this.pending;
    this.onPending?.(this.told);
  }

  /**
   * Inserts next[from..to) at `at` of what is shown, slice by slice.
   */
  private insert(next: string[], from: number, to: number, at: number, large: Map<number, CutPiece> | null): void {
    const work: Work[] = [];
    for (let i = from; i < to; i++) work.push({ kind: 'piece', html: next[i]!, parts: large?.get(i) });
    this.work(work, 0, at, 0);
  }

  // Runs work[from..] with the next piece at `at` of what is shown;
  // `attached` counts the pieces and parts of this change already on the page.
  private work(work: Work[], from: number, at: number, attached: number): void {
    const began = this.now();
    const doc = this.body.ownerDocument;
    // The pieces after the insertion do not move while it runs.
    this.held ??= { fragment: doc.createDocumentFragment(), before: this.followingNode(at), pieces: 0, size: 0, parts: [], grouped: false };
    const held = this.held;
    held.grouped ||= work.length >= groupFrom;
    let i = from;
    let pos = at;
    while (i < work.length) {
      const item = work[i]!;
      const run = this.plainRun(work, i, held.size);
      if (item.kind === 'shown') {
        this.shown[item.pos] = item.html;
      } else if (run > 1) {
        const items = work.slice(i, i + run) as Array<Exclude<Work, { kind: 'shown' }>>;
        const made = this.made(items.map(plainHtml), item.kind === 'part' ? item.context : undefined);
        items.forEach((one, k) => {
          this.madeSize = plainHtml(one).length;
          pos = this.take(held, one, made[k]!, work, i + k, pos);
        });
        i += run - 1;
      } else if (item.kind === 'part') {
        pos = this.take(held, item, this.prepared(item.part, item.context, work, i + 1), work, i, pos);
      } else {
        pos = this.take(held, item, this.prepared(item.parts ?? item.html, undefined, work, i + 1, pos, item.html), work, i, pos);
      }
      i++;
      // Full when the next item would take the step over its limit.
      const full = i < work.length && held.size > 0 && held.size + madeLength(work[i]!) > this.step.limit;
      if (i < work.length && (full || this.now() - began >= sliceBudgetMs)) {
        let shown = attached;
        const step = full || held.pieces >= attached;
        if (step) {
          shown += held.pieces;
          this.attachHeld(true);
        }
        const resume = i;
        const resumeAt = pos;
        // The engine draws a step before the next slice, and never waits for
        // more than a frame's worth of slices: a loop of timeouts kept the
        // engine from drawing for hundreds of milliseconds on a busy machine.
        const afterFrame = step || this.now() - this.drawnAt >= frameWorkMs;
        this.cancel = this.schedule(() => {
          this.cancel = null;
          if (afterFrame) this.drawnAt = this.now();
          this.work(work, resume, resumeAt, shown);
          this.tell();
        }, afterFrame);
        return;
      }
    }
    this.attachHeld(true);
  }

  // Holds what work[i] was made into; returns where the next piece stands.
  private take(held: Held, item: Exclude<Work, { kind: 'shown' }>, made: DocumentFragment, work: Work[], i: number, pos: number): number {
    held.pieces++;
    held.size += this.madeSize;
    if (item.kind === 'part') {
      this.place(held, item.shell, made);
      return pos;
    }
    const nodes = [...made.childNodes];
    held.fragment.appendChild(made);
    const large = work[i + 1]?.kind === 'part';
    this.shown.splice(pos, 0, large ? partlyShown : item.html);
    this.nodes.splice(pos, 0, nodes);
    if (large && nodes[0] !== undefined) this.largeNodes.set(nodes[0], nodes);
    return pos + 1;
  }

  // How many items from work[i] on are plain pieces (or plain parts of one
  // context) that are made together (sanitised in one walk): at most
  // `runLength` of them, as much HTML as is made in half a slice (at most
  // `runSize`), within what the step holds.
  private plainRun(work: Work[], i: number, held: number): number {
    const first = work[i]!;
    const most = this.making.halfSlice(runSize);
    let size = 0;
    let n = 0;
    for (; n < runLength && i + n < work.length; n++) {
      const item = work[i + n]!;
      const html = isPlain(item) ? plainHtml(item) : null;
      if (html === null || item.kind !== first.kind || (item.kind === 'part' && first.kind === 'part' && item.context !== first.context)) break;
      if (n > 0 && (size + html.length > most || held + size + html.length > this.step.limit)) break;
      size += html.length;
    }
    return n;
  }

  /**
   * One piece or part made ready. A large one gives its shell, and its parts
   * join the work right after it (at `after`); `pos` is where a top-level
   * piece stands, so that its last part marks it shown.
   */
  private prepared(
    piece: string | CutPiece,
    context: string | undefined,
    work: Work[],
    after: number,
    pos?: number,
    html?: string,
  ): DocumentFragment {
    const parts = typeof piece === 'string' ? largePieceParts(piece) : piece;
    if (parts !== null) {
      const shell = this.made([parts.shell], context)[0]!;
      const element = shell.firstChild;
      const rest = [...shell.childNodes].slice(1);
      if (element instanceof Element && element.localName === parts.context && rest.every((n) => n.nodeType === 3)) {
        const more: Work[] = parts.children.map((child) => ({ kind: 'part', part: child, shell: element, context: parts.context }));
        if (pos !== undefined && html !== undefined) more.push({ kind: 'shown', html, pos });
        work.splice(after, 0, ...more);
        this.madeSize = parts.shell.length;
        return shell;
      }
    }
    const whole = html ?? (typeof piece === 'string' ? piece : joinedParts(piece));
    this.madeSize = whole.length;
    return this.made([whole], context)[0]!;
  }

  // The pieces prepared, timed for the next run (plainRun).
  private made(pieces: string[], context: string | undefined): DocumentFragment[] {
    const began = this.now();
    const made = this.prepare(pieces, context);
    const size = pieces.reduce((n, piece) => n + piece.length, 0);
    this.making.timed(size, this.now() - began);
    return made;
  }

  // A part goes into its shell: at once while the shell is not on the page,
  // else with the next step that puts held pieces on the page.
  private place(held: Held, shell: Node, made: DocumentFragment): void {
    if (!this.body.contains(shell)) {
      shell.appendChild(made);
      return;
    }
    const last = held.parts[held.parts.length - 1];
    if (last && last.shell === shell) last.fragment.appendChild(made);
    else held.parts.push({ shell, fragment: made });
  }

  // Puts what is held on the page; `timed`: and has the engine lay it out at
  // once, its time setting how much the next step may hold.
  private attachHeld(timed = false): void {
    const held = this.held;
    if (held === null) return;
    this.held = null;
    // The parts go first: a table measured there is still laid out.
    for (const { shell, fragment } of held.parts) {
      const many = held.grouped || fragment.childNodes.length >= groupFrom;
      // (Read by node type: the page's nodes belong to the frame's own window.)
      if (many && shell.nodeType === 1 && groupsInside.has((shell as Element).localName)) {
        shell.appendChild(this.group(fragment));
      } else if (many && this.tables.handles(shell)) {
        this.tables.put(shell as Element, fragment);
      } else {
        shell.appendChild(fragment);
      }
    }
    if (held.pieces > 0) this.placeStep(held.fragment, held.before, held.grouped);
    if (timed && this.step.worthTiming(held.size)) {
      const began = this.now();
      this.layout();
      const took = this.now() - began;
      this.step.timed(held.size, took);
    }
  }

  // A step's pieces go before `before` (a top-level piece's first node, in
  // the body or in a group). A step of a long change (`grouped`), or of many
  // pieces, goes into a group of their own, a plain block in the body: the
  // engine lays out the body's children one by one at each step, so a long
  // article as thousands of body children made every later step cost the
  // whole page; as groups, a step costs the groups and what it adds. (Steps
  // are small where the content is dear to lay out, so a long change's steps
  // go into groups however few pieces each holds.) A group the step falls
  // inside is cut in two there.
  private placeStep(fragment: DocumentFragment, before: Node | null, grouped: boolean): void {
    const parent = before?.parentNode ?? this.body;
    // (A step of parts alone holds no pieces.)
    if (fragment.firstChild === null) return;
    if (!grouped && fragment.childNodes.length < groupFrom) {
      parent.insertBefore(fragment, before);
      return;
    }
    let next = before;
    if (before !== null && parent !== this.body) {
      if (before === parent.firstChild) {
        next = parent;
      } else {
        const tail = this.group(this.body.ownerDocument.createDocumentFragment());
        for (let node: Node | null = before; node !== null; ) {
          const following: Node | null = node.nextSibling;
          tail.appendChild(node);
          node = following;
        }
        this.body.insertBefore(tail, parent.nextSibling);
        next = tail;
      }
    }
    this.body.insertBefore(this.group(fragment), next);
  }

  private group(content: DocumentFragment): HTMLElement {
    const group = this.body.ownerDocument.createElement('div');
    group.appendChild(content);
    this.groups.add(group);
    return group;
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
