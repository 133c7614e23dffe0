// A document's title: its first level-1 heading. Line starts and ends, white
// space and "any character" are the engine's own (\s runs on across a line
// break, so a "#" alone on its line takes the next non-empty line).
const levelOneHeading = /^#\s+(.+)$/m;

export function documentTitle(markdown: string, fallback: string): string {
  const match = levelOneHeading.exec(markdown);
  return match ? match[1].trim() : fallback;
}
