// A long table on the preview page as consecutive tables, one for each step
// of rows put on the page. The engine lays out a table as a whole: every
// step that added rows to one table of tens of thousands of rows laid out
// all its rows again (seconds a step); a step that starts a table of its own
// costs its own rows. The tables read as one: the ones that continue it
// keep its attributes, have no space between them and no border of their
// own at the seam (the rows' borders collapse there as inside one table),
// and take the first table's column widths, measured once it is laid out.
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
}

const sections = new Set(['tbody', 'tfoot']);

export class PreviewTables {
  private readonly runs = new WeakMap<Node, Continued>();

  /**
   * @param added told of each table that continues `first` (to be taken
   *   away with it).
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
      run = { first, blank: first.cloneNode(false) as Element, last: first, section, columns: columnsOf(first) };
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
    run.last.parentNode?.insertBefore(table, run.last.nextSibling);
    run.last = table;
    run.section = part;
    this.added(run.first, table);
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
