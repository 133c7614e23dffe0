// The large benchmark document, the same every run.
import { mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

// The first line, looked for in the editor to tell the text is painted.
export const marker = '大文档基准 velmora large marker';

// Articles as a writer keeps them: headings, Chinese and English paragraphs,
// lists, quotes, code blocks, links and images, repeated to the size.
export function documentOfSize(bytes) {
  const section = (n) =>
    [
      `## 第 ${n} 节：把长文拆成小段`,
      '',
      `这是第 ${n} 段正文，写作的时候我们经常需要在中文里夹着 English words，还有 **加粗**、*斜体* 和 \`行内代码\`。`,
      'A paragraph in English follows, long enough to wrap in the editor and in the preview, with a [link](https://example.com/a) in it.',
      '',
      '- 第一项：列表里的文字',
      '- 第二项：带一个 ![图](./images/pic.png) 的条目',
      '  - 缩进的子项',
      '',
      '> 引用里的一句话，提醒自己别忘了校对。',
      '',
      '```js',
      `function section${n}(value) {`,
      '  return value.split("\\n").map((line) => line.trim()).join(" ");',
      '}',
      '```',
      '',
    ].join('\n');
  const parts = [`# ${marker}`, ''];
  let size = 0;
  for (let n = 1; size < bytes; n++) {
    const s = section(n);
    parts.push(s);
    size += Buffer.byteLength(s) + 1;
  }
  return parts.join('\n');
}

/** Writes a document of about `megabytes` MB to large.md in a new temporary folder. */
export function writeLargeDocument(megabytes) {
  const dir = mkdtempSync(join(tmpdir(), 'velmora-large-'));
  const file = join(dir, 'large.md');
  const text = documentOfSize(megabytes * 1024 * 1024);
  writeFileSync(file, text);
  return { dir, file, size: Buffer.byteLength(text) };
}
