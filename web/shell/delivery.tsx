// The root component's delivery wiring: the publish rail's two bars, the
// export dispatcher behind them, and the link panel, QR dialog and link
// dialog on the overlay flags. The copies and the insertions are the content
// operations' and come in as they are.
import type { ReactNode } from 'react';
import { parseBlocks, type Block } from '../blocks';
import type { ImageCount, PlatformAdapter } from '../convert';
import { useExportDispatcher, type ExportDispatcher, type ExportServices } from '../publish/export/useExportDispatcher';
import { canvasBodyOf, conversionFits, convertedHtml, type MadeConversion } from '../writing/previewConversion';
import type { ExportSource } from '../publish/rail/exportKinds';
import { WritingPublishBar } from '../publish/rail/WritingPublishBar';
import type { LinkDraft } from './appState';
import { lazyView } from './lazyView';
import type { OverlayFlags } from './modal';

// The publish mode's bar and the share, QR and link dialogs load when first shown.
const CanvasPublishBar = lazyView(() => import('../publish/rail/CanvasPublishBar').then((m) => m.CanvasPublishBar));
const LinkPanel = lazyView(() => import('../publish/share/LinkPanel').then((m) => m.LinkPanel), { overlay: true });
const QrDialog = lazyView(() => import('../publish/qr/QrDialog').then((m) => m.QrDialog), { overlay: true });
const LinkDialog = lazyView(() => import('../publish/share/LinkDialog').then((m) => m.LinkDialog), { overlay: true });

export interface DeliveryCopies {
  copyForPlatform: (platformId: string, source: ExportSource) => Promise<boolean>;
  copyWriting: () => Promise<boolean>;
  handleCopyCanvas: () => Promise<boolean>;
}

export interface DeliveryInput {
  platformId: string;
  setPlatformId: (id: string) => void;
  adapter: PlatformAdapter;
  doc: string;
  fileName: string;
  /** The writing body last converted, with the text, platform and theme it was made of. */
  writingConversion: MadeConversion;
  canvasBodyHtml: string;
  /** The text canvasBodyHtml was made from (it is kept, unchanged, outside publish mode); null before the first. */
  canvasBodySource: string | null;
  /** The platform canvasBodyHtml was filtered for; null before the first. */
  canvasBodyPlatform: string | null;
  /** The blocks of the live text; parsed only in publish mode (empty elsewhere). */
  blocks: Block[];
  /** Whether `blocks` are those of the live text (the shell parses them in publish mode only). */
  blocksCurrent: boolean;
  /** The document's folder: relative picture addresses are read against it. */
  documentFolder: string | null;
  totalChars: number;
  imageCount: ImageCount;
  highlightThemeId: string;
  setStatus: (text: string | null) => void;
  overlays: Pick<OverlayFlags, 'linkOpen' | 'setLinkOpen' | 'linkPayload' | 'openLinkPage' | 'qrOpen' | 'setQrOpen'>;
  linkDraft: LinkDraft | null;
  setLinkDraft: (draft: LinkDraft | null) => void;
  copies: DeliveryCopies;
  /** The shell's image insertion (the QR images). */
  insertImage: (path: string) => void;
  /** Absent while there is no canvas to place images on. */
  placeImageOnCanvas?: (path: string) => void;
  /** Replaces the editor's selection by the link. */
  insertLink: (text: string, address: string) => void;
  /** What the exports ask of the world; the host's by default. */
  exportServices?: ExportServices;
}

export interface Delivery {
  dispatcher: ExportDispatcher;
  writingBar: ReactNode;
  canvasBar: ReactNode;
  dialogs: ReactNode;
}

export function useDelivery(input: DeliveryInput): Delivery {
  const { platformId, adapter, copies, overlays, setStatus } = input;
  // The converted bodies follow the text, the platform and the theme after a
  // pause, and the canvas body and the blocks are made only in publish mode.
  // An export whose body is not of the text, platform and theme as they stand
  // (inside that pause; the palette's rows in any other mode) converts the
  // text itself, so it never delivers older words or the look just left.
  const { doc } = input;
  const writing = input.writingConversion;
  const canvasCurrent = input.canvasBodySource === doc && input.canvasBodyPlatform === platformId;
  const dispatcher = useExportDispatcher({
    doc,
    fileName: input.fileName,
    folder: input.documentFolder,
    html: conversionFits(writing, doc, platformId, input.highlightThemeId) ? writing.html : () => convertedHtml(doc, platformId, input.highlightThemeId),
    canvasHtml: canvasCurrent ? input.canvasBodyHtml : () => canvasBodyOf(doc, platformId),
    blocks: input.blocksCurrent ? input.blocks : () => parseBlocks(doc),
    adapter,
    highlightThemeId: input.highlightThemeId,
    setStatus,
    openLinkPage: overlays.openLinkPage,
  }, input.exportServices);
  const isMarkdownDelivery = adapter.def.delivery === 'markdown';
  // Choosing a platform is also a copy, in the chosen platform's format.
  const pick = (source: ExportSource) => (id: string) => {
    input.setPlatformId(id);
    void copies.copyForPlatform(id, source);
  };

  const writingBar = (
    <WritingPublishBar
      platformId={platformId}
      platformName={adapter.def.name}
      limit={adapter.def.maxChars}
      totalChars={input.totalChars}
      isMarkdownDelivery={isMarkdownDelivery}
      onPickPlatform={pick('writing')}
      onCopy={() => void copies.copyWriting()}
      onExport={(kind) => void dispatcher.handleExport(kind, 'writing')}
    />
  );

  const canvasBar = (
    <CanvasPublishBar
      platformId={platformId}
      totalChars={input.totalChars}
      imageCount={input.imageCount.total}
      localImageCount={input.imageCount.local}
      isMarkdownDelivery={isMarkdownDelivery}
      onPickPlatform={pick('canvas')}
      onCopy={() => void copies.handleCopyCanvas()}
      onExport={(kind) => void dispatcher.handleExport(kind, 'canvas')}
    />
  );

  const dialogs = (
    <>
      {overlays.linkOpen && overlays.linkPayload && (
        <LinkPanel
          title={overlays.linkPayload.title}
          html={overlays.linkPayload.html}
          note={overlays.linkPayload.note}
          folder={input.documentFolder}
          onClose={() => overlays.setLinkOpen(false)}
          onInsert={input.insertImage}
          onPlaceQrOnCanvas={input.placeImageOnCanvas}
        />
      )}
      {overlays.qrOpen && (
        <QrDialog
          onClose={() => overlays.setQrOpen(false)}
          onInsert={input.insertImage}
          onPlaceOnCanvas={input.placeImageOnCanvas}
          folder={input.documentFolder}
        />
      )}
      {input.linkDraft && (
        <LinkDialog
          initialText={input.linkDraft.initialText}
          onClose={() => input.setLinkDraft(null)}
          onConfirm={(text, address) => {
            input.setLinkDraft(null);
            input.insertLink(text, address);
          }}
        />
      )}
    </>
  );

  return { dispatcher, writingBar, canvasBar, dialogs };
}
