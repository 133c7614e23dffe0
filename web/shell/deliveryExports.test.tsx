// @vitest-environment jsdom
// The whole-document exports as the root component wires them: whatever the
// shell last converted (a body of older text, a canvas body kept from the last
// visit to publish mode, no blocks outside it, a body of this text for the
// platform or theme just left), every export of every kind and source
// delivers the text as it stands, titled by its own heading, with code in the
// writer's theme, for the writer's platform.
import { renderHook } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { parseBlocks } from '../blocks';
import { getPlatformAdapter } from '../convert';
import type { ExportServices, LinkPagePayload } from '../publish/export/useExportDispatcher';
import { canvasBodyOf, convertedHtml } from '../writing/previewConversion';
import { useDelivery, type DeliveryInput } from './delivery';

const older = '# 旧标题\n\n旧的正文\n';
// The section's block mark is one the weixin filter takes out of the canvas body.
const current = '# 新标题\n\n新的正文\n\n```js\nconst answer = 42;\n```\n\n<section data-block-id="b1">段</section>\n';

/** The writing body of a text as the shell's conversion leaves it. */
const made = (source: string, platformId = 'weixin', highlightThemeId = 'one-dark') => ({
  html: convertedHtml(source, platformId, highlightThemeId),
  source,
  platformId,
  highlightThemeId,
});

function deliver(overrides: Partial<DeliveryInput>) {
  const out = { pages: [] as string[], printed: [] as string[], images: [] as string[], links: [] as LinkPagePayload[] };
  const services: ExportServices = {
    host: {
      saveHtmlAs: async (_name, html) => (out.pages.push(html), '/out/a.html'),
      savePngAs: async () => '/out/a.png',
    },
    confirm: async () => true,
    print: async (page) => void out.printed.push(page),
    rasterize: async (html) => (out.images.push(html), 'data:image/png;base64,AAAA'),
    readPicture: async () => null,
  };
  const none = () => {};
  const input: DeliveryInput = {
    platformId: 'weixin',
    setPlatformId: none,
    adapter: getPlatformAdapter('weixin'),
    doc: current,
    fileName: 'a.md',
    writingConversion: made(older),
    canvasBodyHtml: canvasBodyOf(older, 'weixin'),
    canvasBodySource: older,
    canvasBodyPlatform: 'weixin',
    blocks: [],
    blocksCurrent: false,
    documentFolder: null,
    totalChars: 0,
    imageCount: { total: 0, local: 0 },
    highlightThemeId: 'one-dark',
    setStatus: none,
    overlays: {
      linkOpen: false,
      setLinkOpen: none,
      linkPayload: null,
      openLinkPage: (payload) => void out.links.push(payload),
      qrOpen: false,
      setQrOpen: none,
    },
    linkDraft: null,
    setLinkDraft: none,
    copies: { copyForPlatform: async () => true, copyWriting: async () => true, handleCopyCanvas: async () => true },
    insertImage: none,
    insertLink: none,
    exportServices: services,
    ...overrides,
  };
  const { result } = renderHook(() => useDelivery(input));
  return { dispatcher: result.current.dispatcher, out };
}

const shown = (out: ReturnType<typeof deliver>['out']) => [...out.pages, ...out.printed, ...out.images, ...out.links.map((l) => l.html)][0]!;

describe('every export delivers the text as it stands', () => {
  const kinds = ['html', 'pdf', 'png', 'link'] as const;
  const sources = ['writing', 'canvas'] as const;
  // What the shell may hold: bodies of older text (inside the pause, or kept
  // from publish mode), no canvas body at all, or everything current.
  const states: Array<[string, Partial<DeliveryInput>]> = [
    ['bodies of older text, no blocks (writing mode after an edit)', {}],
    ['no canvas body yet (never in publish mode)', { canvasBodyHtml: '', canvasBodySource: null }],
    [
      // The palette's rows in writing mode: the preview is up to date, the canvas body is not.
      'the writing body current, the canvas body kept from publish mode',
      { writingConversion: made(current) },
    ],
    // Inside the pause after the writer picked a theme or a platform.
    ['the writing body of this text in the theme just left', { writingConversion: made(current, 'weixin', 'velmora-light') }],
    [
      'both bodies of this text for the platform just left (publish mode)',
      {
        writingConversion: made(current, 'zhihu'),
        canvasBodyHtml: canvasBodyOf(current, 'zhihu'),
        canvasBodySource: current,
        canvasBodyPlatform: 'zhihu',
        blocks: parseBlocks(current),
        blocksCurrent: true,
      },
    ],
    [
      'everything current (publish mode)',
      {
        writingConversion: made(current),
        canvasBodyHtml: canvasBodyOf(current, 'weixin'),
        canvasBodySource: current,
        blocks: parseBlocks(current),
        blocksCurrent: true,
      },
    ],
  ];
  const cases = states.flatMap(([state, overrides]) => kinds.flatMap((kind) => sources.map((source) => [state, kind, source, overrides] as const)));

  it.each(cases)('%s: %s of the %s source', async (_state, kind, source, overrides) => {
    const { dispatcher, out } = deliver(overrides);
    await dispatcher.handleExport(kind, source);
    const body = shown(out);
    expect(body).toContain('新的正文');
    expect(body).not.toContain('旧');
    // One Dark's rules lead the body; the writing source also writes its colours inline.
    expect(body).toContain('.hljs{color:#abb2bf;background:#282c34;}');
    if (source === 'writing') expect(body).toMatch(/<pre[^>]*style="[^"]*#282c34/);
    expect(body).not.toContain('#f6f7f9');
    // For weixin: its paragraph colour, not zhihu's, and no block marks.
    if (source === 'writing') expect(body).toContain('color: #3f3f3f');
    expect(body).not.toContain('#1f2329');
    if (source === 'canvas') expect(body).not.toContain('data-block-id');
    if (kind === 'html' || kind === 'pdf') expect(body).toContain('<title>新标题</title>');
    if (kind === 'link') expect(out.links[0]!.title).toBe('新标题');
  });
});
