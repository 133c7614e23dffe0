// @vitest-environment jsdom
import { beforeEach, describe, expect, it } from 'vitest';
import { parseBlocks, serializeBlocks } from '../../blocks';
import { filterForPlatform, getPlatformAdapter, renderMarkdown } from '../../convert';
import { loadErrorLog } from '../../services/diagnostics/errorLog';
import { exportDispatcher, pdfStartedMessage, pngConfirmMessage, readingPicturesMessage, type ExportServices } from './useExportDispatcher';

const onePixelPng = 'data:image/png;base64,' + btoa('\x89PNG\r\n\x1a\nxy');

interface World {
  statuses: (string | null)[];
  htmlSaves: { name: string; html: string }[];
  pngSaves: { name: string; bytes: number[] }[];
  questions: string[];
  printed: string[];
  rasterized: { html: string; width?: number }[];
  links: { title: string; html: string; note?: string }[];
  reads: string[];
  printNames: string[];
}

interface Script {
  /** Local pictures that can be read, by path; any other cannot. */
  pictures?: Record<string, string>;
  answer?: boolean;
  savedPath?: string | null;
  saveFails?: string;
  printFails?: string;
  rasterizeFails?: string;
}

function setUp(doc: string, fileName: string, script: Script = {}, platformId = 'weixin') {
  const world: World = { statuses: [], htmlSaves: [], pngSaves: [], questions: [], printed: [], rasterized: [], links: [], reads: [], printNames: [] };
  const saved = script.savedPath === undefined ? '/out/file' : script.savedPath;
  const services: ExportServices = {
    host: {
      async saveHtmlAs(name, html) {
        if (script.saveFails) throw new Error(script.saveFails);
        world.htmlSaves.push({ name, html });
        return saved;
      },
      async savePngAs(name, bytes) {
        world.pngSaves.push({ name, bytes: Array.from(bytes as Uint8Array) });
        return saved;
      },
    },
    async confirm(message) {
      world.questions.push(message);
      return script.answer ?? true;
    },
    async print(page, name) {
      if (script.printFails) throw new Error(script.printFails);
      world.printed.push(page);
      world.printNames.push(name);
    },
    async rasterize(html, options) {
      world.rasterized.push({ html, width: options.width });
      if (script.rasterizeFails) throw new Error(script.rasterizeFails);
      return onePixelPng;
    },
    async readPicture(path) {
      world.reads.push(path);
      return script.pictures?.[path] ?? null;
    },
  };
  const adapter = getPlatformAdapter(platformId);
  const blocks = parseBlocks(doc);
  const dispatcher = exportDispatcher(
    {
      doc,
      fileName,
      folder: '/docs',
      html: adapter.adapt(renderMarkdown(doc)),
      canvasHtml: filterForPlatform(renderMarkdown(serializeBlocks(blocks)), platformId),
      blocks,
      adapter,
      highlightThemeId: 'velmora-light',
      setStatus: (text) => world.statuses.push(text),
      openLinkPage: (payload) => world.links.push(payload),
    },
    services,
  );
  return { world, dispatcher };
}

const titleOf = (page: string) => /<title>(.*)<\/title>/.exec(page)?.[1];

beforeEach(() => localStorage.clear());

describe('names and titles', () => {
  it.each([
    ['notes.md', '正文没有标题。', 'notes', 'notes.html', 'notes.png'],
    ['未命名.md', '正文没有标题。', '未命名', '未命名.html', '未命名.png'],
    ['report.markdown', '正文没有标题。', 'report.markdown', 'report.markdown.html', 'report.png'],
    ['notes.md', '# 真标题\n\n正文', '真标题', 'notes.html', 'notes.png'],
  ])('%s with %j: title %j, %s, %s', async (fileName, doc, title, htmlName, pngName) => {
    const { world, dispatcher } = setUp(doc, fileName);
    await dispatcher.handleExport('html', 'writing');
    await dispatcher.handleExport('png', 'writing');
    expect(titleOf(world.htmlSaves[0].html)).toBe(title);
    expect(world.htmlSaves[0].name).toBe(htmlName);
    expect(world.pngSaves[0].name).toBe(pngName);
  });

  it('takes the canvas title from the block document', async () => {
    const { world, dispatcher } = setUp('\n\n#   块标题  \n\n段落\n', 'a.md');
    await dispatcher.handleExport('pdf', 'canvas');
    expect(titleOf(world.printed[0])).toBe('块标题');
  });

  it.each([
    ['# 真标题\n\n正文', 'notes.md', '真标题'],
    ['正文没有标题。', 'notes.md', 'notes'],
  ])('offers the PDF under the article’s name (%j in %s)', async (doc, fileName, name) => {
    const { world, dispatcher } = setUp(doc, fileName);
    await dispatcher.handleExport('pdf', 'writing');
    expect(world.printNames).toEqual([name]);
  });
});

describe('bodies', () => {
  it('gives the writing source its inline-styled body and the canvas source its plain one, both with the theme', () => {
    const { dispatcher } = setUp('## 小节\n\n```js\nlet a\n```\n', 'a.md');
    const writing = dispatcher.exportBodyHtml('writing');
    const canvas = dispatcher.exportBodyHtml('canvas');
    expect(writing.startsWith('<style>')).toBe(true);
    expect(canvas.startsWith('<style>')).toBe(true);
    expect(writing).toMatch(/<h2 style="/);
    expect(canvas).toContain('<h2>小节</h2>');
  });

  it('exports a canvas document’s Markdown images as img elements and counts them for the question', async () => {
    const { world, dispatcher } = setUp('![远程](https://x.test/a.png)\n\n![本地](pics/b.png)\n', 'a.md');
    await dispatcher.handleExport('html', 'canvas');
    expect(world.htmlSaves[0].html).toContain('<img src="https://x.test/a.png" alt="远程">');
    expect(world.htmlSaves[0].html).not.toContain('![');
    await dispatcher.handleExport('png', 'canvas');
    expect(world.questions).toEqual([pngConfirmMessage(2, { inlined: 0, remote: 1, unreadable: ['b.png'] })]);
  });
});

describe('outcomes', () => {
  // A web picture and a local one that cannot be read.
  const imageDoc = '段落\n\n![a](https://x.test/a.png)\n\n![b](C:\\pics\\b.png)\n';
  const reading = readingPicturesMessage;
  const missingB = '（1 张本地图片读不到，没有带上：b.png）';

  it.each<[string, string, 'writing' | 'canvas', Script, (w: World) => void]>([
    ['html saved', 'html', 'writing', {}, (w) => expect(w.statuses).toEqual([reading, '已导出 /out/file' + missingB])],
    ['html cancelled', 'html', 'writing', { savedPath: null }, (w) => expect(w.statuses).toEqual([reading, null])],
    ['pdf started', 'pdf', 'writing', {}, (w) => expect(w.statuses).toEqual([reading, pdfStartedMessage + missingB])],
    ['pdf failed', 'pdf', 'canvas', { printFails: '没有打印机' }, (w) => expect(w.statuses).toEqual([reading, '导出 PDF 失败：没有打印机'])],
    [
      'png declined: no file, and the reading message goes',
      'png',
      'writing',
      { answer: false },
      (w) => {
        expect(w.questions).toEqual([pngConfirmMessage(2, { inlined: 0, remote: 1, unreadable: ['b.png'] })]);
        expect(w.statuses).toEqual([reading, null]);
        expect(w.rasterized).toEqual([]);
      },
    ],
    [
      'png saved at the profile width',
      'png',
      'writing',
      {},
      (w) => {
        expect(w.statuses).toEqual([reading, '正在生成图片…', '已导出 /out/file']);
        expect(w.rasterized[0].width).toBe(677);
        expect(w.pngSaves[0].bytes).toEqual(Array.from('\x89PNG\r\n\x1a\nxy', (c) => c.charCodeAt(0)));
      },
    ],
    ['png cancelled', 'png', 'writing', { savedPath: null }, (w) => expect(w.statuses).toEqual([reading, '正在生成图片…', '已取消导出'])],
    [
      'png failed',
      'png',
      'writing',
      { rasterizeFails: '拿不到 2D 画布' },
      (w) => expect(w.statuses).toEqual([reading, '正在生成图片…', '导出图片失败：拿不到 2D 画布']),
    ],
    ['an unknown kind exports the png', 'gif', 'writing', {}, (w) => expect(w.pngSaves).toHaveLength(1)],
  ])('%s', async (_name, kind, source, script, check) => {
    const { world, dispatcher } = setUp(imageDoc, 'a.md', script);
    await dispatcher.handleExport(kind, source);
    check(world);
  });

  it('asks nothing before a png of a body without images', async () => {
    const { world, dispatcher } = setUp('只有字', 'a.md');
    await dispatcher.handleExport('png', 'writing');
    expect(world.questions).toEqual([]);
    expect(world.pngSaves).toHaveLength(1);
  });

  it('rasterises at the platform’s own width', async () => {
    const { world, dispatcher } = setUp('只有字', 'a.md', {}, 'csdn');
    await dispatcher.handleExport('png', 'writing');
    expect(world.rasterized[0].width).toBe(860);
  });

  it('shows a failed HTML save on the status line and keeps it in the ledger', async () => {
    const { world, dispatcher } = setUp('正文', 'a.md', { saveFails: '磁盘满了' });
    await dispatcher.handleExport('html', 'writing');
    expect(world.statuses).toEqual(['导出 HTML 失败：磁盘满了']);
    expect(loadErrorLog().map((e) => e.message)).toContain('磁盘满了');
  });

  it('hands the link panel the page and uploads nothing itself', async () => {
    const { world, dispatcher } = setUp('# 分享\n\n正文', 'a.md');
    await dispatcher.handleExport('link', 'writing');
    expect(world.links).toHaveLength(1);
    expect(world.links[0].title).toBe('分享');
    expect(world.links[0].html.startsWith('<!doctype html>')).toBe(true);
    expect(world.links[0].html).toContain('<style>');
    expect(world.statuses).toEqual([]);
  });
});

describe('local pictures travel inside every export', () => {
  const near = 'data:image/png;base64,TkVBUg==';
  const far = 'data:image/png;base64,RkFS';
  const pictures = { '/docs/pics/封面 1.png': near, '/home/u/far away.png': far };
  const doc = '# 图\n\n![旁边](<pics/封面 1.png>)\n\n![别处](</home/u/far away.png>)\n\n![又一次](<pics/封面 1.png>)\n';
  const outputs: Array<[string, (w: World) => string]> = [
    ['html', (w) => w.htmlSaves[0]!.html],
    ['pdf', (w) => w.printed[0]!],
    ['png', (w) => w.rasterized[0]!.html],
    ['link', (w) => w.links[0]!.html],
  ];
  it.each(outputs.flatMap(([kind, out]) => (['writing', 'canvas'] as const).map((source) => [kind, source, out] as const)))(
    '%s of the %s source carries both pictures as data, reading each file once',
    async (kind, source, out) => {
      const { world, dispatcher } = setUp(doc, '图.md', { pictures });
      await dispatcher.handleExport(kind, source);
      const html = out(world);
      expect(html.split(near)).toHaveLength(3);
      expect(html).toContain(far);
      expect(html).not.toMatch(/封面|far%20away|far away\.png/);
      expect(world.reads).toEqual(['/docs/pics/封面 1.png', '/home/u/far away.png']);
      // Nothing is missing, so the long image asks nothing.
      expect(world.questions).toEqual([]);
      expect(world.statuses[0]).toBe(readingPicturesMessage);
      expect(world.statuses.join('')).not.toContain('读不到');
    },
  );

  it('names what it could not read: the link panel gets a note, and the long image asks in plain words', async () => {
    const { world, dispatcher } = setUp(doc + '\n![网](https://x.test/w.png)\n', '图.md', { pictures: { '/docs/pics/封面 1.png': near } });
    await dispatcher.handleExport('link', 'writing');
    expect(world.links[0]!.note).toBe('1 张本地图片读不到，分享页里不会有：far away.png');
    await dispatcher.handleExport('png', 'writing');
    const question = pngConfirmMessage(4, { inlined: 2, remote: 1, unreadable: ['far away.png'] });
    expect(world.questions).toEqual([question]);
    expect(question).toBe(
      '正文里有 4 张图：2 张本地图片会打进长图；1 张网络图片不会被打进去（长图由浏览器光栅化生成，取不到网络图片）；本地图片 far away.png 读不到。导出的长图会缺图，要继续吗？',
    );
    expect(question).not.toMatch(/\*|外链/);
  });

  it('saves an inert page, as the preview shows it: no script, no handler, the theme kept', async () => {
    const { world, dispatcher } = setUp('正文<img src="x" onerror="steal()"><script>steal()</script><a href="javascript:steal()">链</a>\n', 'a.md');
    await dispatcher.handleExport('html', 'writing');
    const page = world.htmlSaves[0]!.html;
    expect(page).not.toContain('steal');
    expect(page).toContain('<style>.hljs{');
    expect(page.startsWith('<!doctype html>')).toBe(true);
    // No rule of the preview page's own for laying out its pieces.
    expect(page).not.toContain('content-visibility');
    expect(page).not.toContain('contain:layout');
  });
});

describe('bodies converted when an export runs', () => {
  it('asks a body given as a function only when an export needs it, and counts its images', async () => {
    const asked: string[] = [];
    const questions: string[] = [];
    const adapter = getPlatformAdapter('weixin');
    const dispatcher = exportDispatcher(
      {
        doc: '![a](a.png)',
        fileName: 'a.md',
        html: () => (asked.push('writing'), '<p><img src="a.png"></p>'),
        canvasHtml: () => (asked.push('canvas'), ''),
        blocks: [],
        adapter,
        highlightThemeId: 'velmora-light',
        setStatus: () => {},
        openLinkPage: () => {},
      },
      {
        host: { saveHtmlAs: async () => null, savePngAs: async () => null },
        confirm: async (message) => (questions.push(message), false),
        print: async () => {},
        rasterize: async () => onePixelPng,
      },
    );
    expect(asked).toEqual([]);
    await dispatcher.handleExport('png', 'writing');
    expect(asked).toEqual(['writing']);
    expect(questions).toEqual([pngConfirmMessage(1, { inlined: 0, remote: 0, unreadable: ['a.png'] })]);
  });
});
