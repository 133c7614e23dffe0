// The command palette's records and its pure search: which commands a query
// finds, in which order, and under which headings they are shown.

export interface PaletteCommand {
  /** Unique within the list. */
  id: string;
  title: string;
  group: string;
  /** Key glyphs shown at the row's right, joined without separator; not searched. */
  keys?: string[];
  /** Further search words; never shown. */
  aliases?: string[];
  /** A short muted text after the title; searched. */
  hint?: string;
  run: () => void;
}

export interface PaletteGroup {
  name: string;
  items: PaletteCommand[];
}

// `\s` in a JavaScript pattern is Unicode white space (U+3000 and U+00A0
// included), and `toLowerCase` folds full-width capitals too.
const whiteSpaceRun = /\s+/u;

/** Title, hint and aliases, joined by single spaces and lower-cased. */
export function paletteSearchText(command: PaletteCommand): string {
  return [command.title, command.hint ?? '', ...(command.aliases ?? [])].join(' ').toLowerCase();
}

function queryTerms(query: string): string[] {
  return query
    .trim()
    .toLowerCase()
    .split(whiteSpaceRun)
    .filter((term) => term !== '');
}

/** Every term of the query occurs in the command's search text, in any order; no terms match everything. */
export function matchesPaletteQuery(command: PaletteCommand, query: string): boolean {
  const terms = queryTerms(query);
  if (terms.length === 0) return true;
  const text = paletteSearchText(command);
  return terms.every((term) => text.includes(term));
}

/**
 * The matching commands: titles that start with the query first, then titles
 * that hold it, then the rest (matched through a hint or an alias, or by
 * several terms); equal ranks keep list order.
 */
export function rankPaletteCommands(commands: readonly PaletteCommand[], query: string): PaletteCommand[] {
  const q = query.trim().toLowerCase();
  const matching = commands.filter((command) => matchesPaletteQuery(command, query));
  if (q === '') return matching;
  const rankOf = (command: PaletteCommand) => {
    const title = command.title.toLowerCase();
    if (title.startsWith(q)) return 0;
    return title.includes(q) ? 1 : 2;
  };
  return matching
    .map((command, position) => ({ command, position, rank: rankOf(command) }))
    .sort((a, b) => a.rank - b.rank || a.position - b.position)
    .map((entry) => entry.command);
}

/** Groups in the order of their first command; each group's items keep the given order. */
export function groupPaletteCommands(commands: readonly PaletteCommand[]): PaletteGroup[] {
  const groups: PaletteGroup[] = [];
  const byName = new Map<string, PaletteGroup>();
  for (const command of commands) {
    let group = byName.get(command.group);
    if (!group) {
      group = { name: command.group, items: [] };
      byName.set(command.group, group);
      groups.push(group);
    }
    group.items.push(command);
  }
  return groups;
}

/** The rows in display order: the groups in order, each group's items in order. */
export function paletteDisplayRows(groups: readonly PaletteGroup[]): PaletteCommand[] {
  return groups.flatMap((group) => group.items);
}
