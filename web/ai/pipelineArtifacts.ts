// The images a run names in its output, and where a named image lies on disk.

const imageName = /\.(?:png|jpe?g|webp)$/i;
const labelWords = ['图片', '产物'];
const asciiLabels = ['png', 'jpg'];

function isSpace(ch: string): boolean {
  return /\s/.test(ch);
}

function skipSpace(line: string, at: number): number {
  while (at < line.length && isSpace(line[at])) at++;
  return at;
}

/** The text after a label ("PNG", "JPG", "图片", "产物" and a colon), when the whole line has that form. */
function labelledText(line: string): string | null {
  let at = skipSpace(line, 0);
  if (line[at] === '-') at = skipSpace(line, at + 1);
  let word = labelWords.find((w) => line.startsWith(w, at))?.length ?? 0;
  if (word === 0 && asciiLabels.includes(line.slice(at, at + 3).toLowerCase())) word = 3;
  if (word === 0) return null;
  at = skipSpace(line, at + word);
  if (line[at] !== ':' && line[at] !== '：') return null;
  const text = line.slice(at + 1).trim();
  if (text === '' || /[\r\n\u2028\u2029]/.test(text)) return null;
  return text;
}

/** Each back-quoted image path of the line, then the text of a label line. */
export function lineArtifacts(line: string): string[] {
  const offered: string[] = [];
  let open = line.indexOf('`');
  while (open >= 0) {
    const close = line.indexOf('`', open + 1);
    if (close < 0) break;
    const candidate = line.slice(open + 1, close);
    if (candidate !== '' && imageName.test(candidate)) {
      offered.push(candidate);
      open = line.indexOf('`', close + 1);
    } else {
      open = close;
    }
  }
  const labelled = labelledText(line);
  if (labelled !== null) offered.push(labelled);
  const found: string[] = [];
  for (const text of offered) {
    let t = text.trim();
    if (t.startsWith('`')) t = t.slice(1);
    if (t.endsWith('`')) t = t.slice(0, -1);
    t = t.trim();
    if (t !== '' && !found.includes(t)) found.push(t);
  }
  return found;
}

/** In order of first appearance, without repeats; paths as the pipeline wrote them. */
export function extractArtifacts(lines: readonly string[]): string[] {
  const seen = new Set<string>();
  const result: string[] = [];
  for (const line of lines) {
    for (const artifact of lineArtifacts(line)) {
      if (seen.has(artifact)) continue;
      seen.add(artifact);
      result.push(artifact);
    }
  }
  return result;
}

/**
 * An absolute name ("/…", or a drive letter, colon and separator) stays as it
 * is; any other (one that begins with a backslash included) joins the folder
 * without its trailing separators, "/" and the name without its leading ones.
 * Separators inside the name stay as they are.
 */
export function resolveArtifactPath(folder: string, name: string): string {
  if (name === '') return '';
  if (name.startsWith('/') || /^[A-Za-z]:[\\/]/.test(name)) return name;
  return folder.replace(/[\\/]+$/, '') + '/' + name.replace(/^[\\/]+/, '');
}
