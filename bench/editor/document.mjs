// The benchmark's document: about 1 MB of UTF-8 (CJK prose with English
// words, lists, quotes and fenced code, some with a language and some to be
// guessed), the same every run.
const prose = [
  '写作的人把文章存成 Markdown 文件，在实时预览里修改，然后转换成平台编辑器能接受的样子。',
  '这一段混合了 English words、数字 2024 和标点，用来模拟真实的中文技术文章，句子很长，会在编辑器里折成好几行显示。',
  '排版的细节决定了读者的第一印象：标题、列表、引用和代码块各有各的样子，转换器按固定顺序做文本替换。',
  'A paragraph with **strong words**, *emphasis*, `inline code` and a [link](https://example.com/page) in it.',
];
const blocks = [
  (i) => `## 第 ${i} 节 小标题`,
  (i) => `${prose[i % 4]}${prose[(i + 1) % 4]}${prose[(i + 2) % 4]}`,
  () => '- 第一项，说明一下要点\n- second item with `code`\n  - 嵌套的一项\n- 第三项',
  (i) => `${i}. 准备\n${i + 1}. 执行\n${i + 2}. 检查`,
  () => '> 引用的一段话，出自某本书。\n> 第二行引用。',
  () => '```js\nexport function sum(values) {\n  let total = 0;\n  for (const v of values) total += v;\n  return total;\n}\n```',
  () => '```\nSELECT id, title FROM articles WHERE published = 1 ORDER BY id DESC;\n```',
];

export function benchDocument(targetBytes = 1_000_000) {
  const parts = ['# 基准文稿'];
  let bytes = 0;
  const encoder = new TextEncoder();
  for (let i = 0; bytes < targetBytes; i++) {
    const block = blocks[i % blocks.length](i);
    parts.push(block);
    bytes += encoder.encode(block).length + 2;
  }
  return parts.join('\n\n') + '\n';
}
