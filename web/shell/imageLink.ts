// The Markdown of an image put into the document. A file name is outside
// input: a "]" or a line break in it would end the alternative text early,
// a ">" in the path the destination, and the rest of the name would spill into
// the document as text. So the text is escaped, the path is written in angle
// brackets with its own escapes, and a path with a line break (which no link
// destination can hold) is refused.

/** The last component of the path without a final extension of letters and digits; "配图" when nothing is left. */
export function imageName(path: string): string {
  const last = path.split(/[\\/]/).pop() ?? '';
  return last.replace(/\.[A-Za-z0-9]+$/, '') || '配图';
}

const lineBreak = /\r\n|[\r\n\u2028\u2029]/g;

function altText(name: string): string {
  return name.replace(lineBreak, ' ').replace(/[\\[\]]/g, (c) => '\\' + c);
}

// Inside "<…>" a backslash escapes only ASCII punctuation, so one that stands
// before punctuation or at the end is doubled; "C:\out\a.png" stays as it is. The class is "!" to "/", ":" to
// "@", "[" to the backtick (\x60, so no plain-text reader takes it for a template literal) and "{" to "~".
const escapingBackslash = /\\(?=[!-/:-@[-\x60{-~]|$)/g;

function angleDestination(path: string): string {
  return '<' + path.replace(escapingBackslash, '\\\\').replace(/[<>]/g, (c) => '\\' + c) + '>';
}

/** "![name](<path>)", or null when the path holds a line break. */
export function imageMarkdown(name: string, path: string): string | null {
  if (new RegExp(lineBreak.source).test(path)) return null;
  return `![${altText(name)}](${angleDestination(path)})`;
}

export const imagePathBreakText = '图片路径里有换行，写不成图片链接，没有插入';
