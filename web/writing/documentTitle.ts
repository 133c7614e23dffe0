// A document's title: its first level-1 heading. Line starts and ends, white
// space and "any character" are the engine's own (\s runs on across a line
// break, so a "#" alone on its line takes the next non-empty line).
import { ownCopy } from './ownCopy';

const levelOneHeading = /^#\s+(.+)$/m;

// The title is a copy of its own: a match is a view into the text, and the
// preview's page keeps the title of the render it was made in, which would
// keep a closed document of 10 MB alive.
export function documentTitle(markdown: string, fallback: string): string {
  const match = levelOneHeading.exec(markdown);
  return match ? ownCopy(match[1].trim()) : fallback;
}
