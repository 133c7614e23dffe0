// A long table on the preview page as consecutive tables, one for each step
// of rows put on the page. The engine lays out a table as a whole: every
// step that added rows to one table of tens of thousands of rows laid out
// all its rows again (seconds a step); a step that starts a table of its own
// costs its own rows. The tables read as one: the ones that continue it
// keep its attributes, have no space between them and no border of their
// own at the seam (the rows' borders collapse there as inside one table),
// and take the first table's column widths, measured once it is laid out.
// The tables that continue one stand in plain blocks of `perBlock` tables
// each: as thousands of the body's children (a step of dear rows is a few
// rows, so a long table made thousands of tables), every step cost the
// engine a walk over all of them, so the steps shrank and grew more.
// The page only: what is saved or copied is the HTML as converted.

// Where the rows given for one section of a table go now.
interface Continued {
  /** The table the section belongs to. */
  first: Element;
  /** Its element without content, as the HTML made it (what follows it keeps its margin below). */
  blank: Element;
  /** The last table of the run, and its section that takes rows. */
  last: Element;
  section: Element;
  /** The first table's column widths, or null where they cannot be read as columns. */
  columns: Element | null;
  /** The plain block the tables that continue it go into now, and how many it holds. */
  block: Element | null;
  inBlock: number;
}

/** The tables that continue one go into plain blocks of this many. */
export const perBlock = 64;

const sections = new Set(['tbody', 'tfoot']);

export class PreviewTables {
  private readonly runs = new WeakMap<Node, Continued>();

  /**
   * @param added told of each block of tables that continue `first` (to be
   *   taken away with it).
   */
  constructor(private readonly added: (first: Element, table: Element) => void) {}

  /** True when `shell` is a table's section whose rows go into tables of their own. */
  handles(shell: Node): boolean {
    return shell.nodeType === 1 && sections.has((shell as Element).localName) && shell.parentNode?.nodeType === 1 && (shell.parentNode as Element).localName === 'table';
  }

  /** Puts a step's rows given for `section` on the page: into a table of their own once the section holds rows. */
  put(section: Element, rows: DocumentFragment): void {
    let run = this.runs.get(section);
    if (run === undefined) {
      if (section.firstChild === null) {
        section.appendChild(rows);
        return;
      }
      const first = section.parentNode as Element;
      run = { first, blank: first.cloneNode(false) as Element, last: first, section, columns: columnsOf(first), block: null, inBlock: 0 };
      this.runs.set(section, run);
    }
    const table = run.blank.cloneNode(false) as HTMLElement;
    const part = run.section.cloneNode(false) as Element;
    if (run.columns !== null) table.appendChild(run.columns.cloneNode(true));
    table.appendChild(part);
    table.style.setProperty('margin-top', '0');
    table.style.setProperty('border-top-style', 'hidden');
    if (run.columns !== null) table.style.setProperty('table-layout', 'fixed');
    (run.last as HTMLElement).style.setProperty('margin-bottom', '0');
    part.appendChild(rows);
    if (run.block === null || run.inBlock >= perBlock) {
      // (Margins collapse through a plain block: the seams read as before.)
      const block = run.first.ownerDocument.createElement('div');
      const after = run.block ?? run.first;
      after.parentNode?.insertBefore(block, after.nextSibling);
      run.block = block;
      run.inBlock = 0;
      this.added(run.first, block);
    }
    run.block.appendChild(table);
    run.inBlock++;
    run.last = table;
    run.section = part;
  }
}

// The widths of the first row's cells as shares of the table's width; null
// when a cell spans columns or the table is not laid out.
function columnsOf(table: Element): Element | null {
  const row = (table as HTMLTableElement).rows[0];
  const width = table.getBoundingClientRect().width;
  if (row === undefined || width <= 0) return null;
  const cells = [...row.cells];
  if (cells.length === 0 || cells.some((cell) => cell.colSpan !== 1)) return null;
  const group = table.ownerDocument.createElement('colgroup');
  for (const cell of cells) {
    const column = table.ownerDocument.createElement('col');
    column.style.width = `${((cell.getBoundingClientRect().width / width) * 100).toFixed(3)}%`;
    group.appendChild(column);
  }
  return group;
}
