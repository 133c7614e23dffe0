// The publish mode's block editor: the document as a column of typed blocks,
// one of them selected, with the floating bar over it. It keeps no document
// of its own: every change goes out as a whole new list and the list comes
// back parsed from the new text, so ids are positional and the selection (an
// id the shell keeps) rests on whatever block then holds that place.
import { memo, useCallback, useEffect, useMemo, useRef, useState, type ComponentProps, type DragEvent, type MouseEvent } from 'react';
import {
  convertBlock,
  duplicateBlock,
  guardTypedLines,
  insertBlockAfter,
  moveBlockBy,
  moveBlockTo,
  patchBlock,
  removeBlock,
  serializeBlocks,
  type Block,
  type BlockType,
} from '../../blocks';
import { countWords } from '../../convert';
import { useOutsideClick } from '../../shell/modal';
import { RewritePanel } from '../rewrite/RewritePanel';
import { BlockView, sameDrawnBlock } from './BlockView';
import { removesSelectedBlock } from './deleteKey';
import { FloatingBar, MoreMenu, TypeMenu, type MoreAction, type TypeMenuMode } from './FloatingBar';
import { ReplacePanel } from './ReplacePanel';

export interface BlockListEditorProps {
  blocks: readonly Block[];
  selectedId: string | null;
  onSelect: (id: string | null) => void;
  /** Called with the complete new list after one change. */
  onChange: (blocks: readonly Block[]) => void;
  onOpenAssets: () => void;
  /** Picks a local image for the selected image block. */
  onPickImageForBlock?: () => void;
  /** The Delete key acts on presses anywhere in the window, not only inside the editor. */
  deleteKeyActive?: boolean;
  /** The rewrite panel's chat settings and client (tests). */
  rewriteServices?: Pick<ComponentProps<typeof RewritePanel>, 'readConfig' | 'chat'>;
}

type Panel = 'replace' | 'rewrite' | null;

/** Types whose text lines stand at the start of Markdown lines, as their rich fields do. */
const lineStartTypes: ReadonlySet<BlockType> = new Set(['paragraph', 'quote', 'list', 'callout']);

/** A rewritten text is kept in its block as typed text is: a line the model wrote that would open a construct stays text. */
function rewrittenText(block: Block, patch: Partial<Block>): Partial<Block> {
  if (patch.text === undefined || !lineStartTypes.has(block.type)) return patch;
  return { ...patch, text: guardTypedLines(block.text ?? '', patch.text) };
}

export function BlockListEditor({
  blocks,
  selectedId,
  onSelect,
  onChange,
  onOpenAssets,
  onPickImageForBlock,
  deleteKeyActive = false,
  rewriteServices,
}: BlockListEditorProps) {
  const rootRef = useRef<HTMLDivElement | null>(null);
  const barRef = useRef<HTMLDivElement | null>(null);
  const [typeMenu, setTypeMenu] = useState<TypeMenuMode | null>(null);
  const [moreOpen, setMoreOpen] = useState(false);
  const [panel, setPanel] = useState<Panel>(null);
  const [dragId, setDragId] = useState<string | null>(null);
  const [overIndex, setOverIndex] = useState<number | null>(null);

  // The document's count as the status bar and the version rows show it.
  const chars = useMemo(() => countWords(serializeBlocks(blocks)).total, [blocks]);
  const selectedIndex = selectedId === null ? -1 : blocks.findIndex((block) => block.id === selectedId);
  const selected = selectedIndex >= 0 ? blocks[selectedIndex] : undefined;

  // The latest values for the handlers that outlive a render.
  const latest = useRef({ blocks, selected, onChange, onSelect });
  latest.current = { blocks, selected, onChange, onSelect };

  /** Reports a list change; an operation that changed nothing returns the list itself. */
  const report = useCallback((next: readonly Block[]) => {
    if (next !== latest.current.blocks) latest.current.onChange(next);
  }, []);

  // A new selection, or none, closes the panels and the more-actions menu.
  useEffect(() => {
    setPanel(null);
    setMoreOpen(false);
  }, [selectedId, selected === undefined]);

  useOutsideClick(() => setTypeMenu(null), { enabled: typeMenu !== null, ref: barRef });

  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      const { selected: block, blocks: list } = latest.current;
      if (!block || !removesSelectedBlock(event, { root: rootRef.current, active: deleteKeyActive })) return;
      event.preventDefault();
      latest.current.onSelect(null);
      const next = removeBlock(list, block.id);
      if (next !== list) latest.current.onChange(next);
    };
    window.addEventListener('keydown', onKeyDown);
    return () => window.removeEventListener('keydown', onKeyDown);
  }, [deleteKeyActive]);

  const onPatch = useCallback(
    (id: string, patch: Partial<Block>) => report(patchBlock(latest.current.blocks, id, patch)),
    [report],
  );

  const onSelectId = useCallback((id: string) => {
    if (id !== latest.current.selected?.id) latest.current.onSelect(id);
  }, []);

  const onRootMouseDown = (event: MouseEvent) => {
    const target = event.target as Element;
    if (target.closest?.('[data-block-id]') || target.closest?.('[data-canvas-bar]')) return;
    onSelect(null);
  };

  const onMoreAction = (action: MoreAction) => {
    setMoreOpen(false);
    if (!selected) return;
    const id = selected.id;
    switch (action) {
      case 'up':
        report(moveBlockBy(blocks, id, -1));
        break;
      case 'down':
        report(moveBlockBy(blocks, id, 1));
        break;
      case 'duplicate':
        report(duplicateBlock(blocks, id));
        break;
      case 'insert':
        setPanel(null);
        setTypeMenu('insert');
        break;
      case 'replace':
        setTypeMenu(null);
        setPanel((open) => (open === 'replace' ? null : 'replace'));
        break;
      case 'remove':
        report(removeBlock(blocks, id));
        break;
    }
  };

  const onPickType = (type: BlockType) => {
    const mode = typeMenu;
    setTypeMenu(null);
    if (!selected) return;
    if (mode === 'convert') report(convertBlock(blocks, selected.id, type));
    else report(insertBlockAfter(blocks, selected.id, type));
  };

  const onDragStart = (event: DragEvent) => {
    if (!selected) return;
    event.dataTransfer.setData('text/plain', selected.id);
    event.dataTransfer.effectAllowed = 'move';
    setDragId(selected.id);
  };
  const endDrag = () => {
    setDragId(null);
    setOverIndex(null);
  };
  const onRowDragOver = (event: DragEvent, index: number, id: string) => {
    if (dragId === null || id === dragId) return;
    event.preventDefault();
    event.dataTransfer.dropEffect = 'move';
    if (overIndex !== index) setOverIndex(index);
  };
  const onRowDrop = (event: DragEvent, index: number, id: string) => {
    if (dragId === null || id === dragId) return;
    event.preventDefault();
    const moved = dragId;
    const target = overIndex ?? index;
    endDrag();
    report(moveBlockTo(blocks, moved, target));
  };

  return (
    <div ref={rootRef} tabIndex={-1} className="h-full overflow-y-auto outline-none" data-block-editor="" onMouseDown={onRootMouseDown}>
      <div className="mx-auto max-w-3xl px-4 pb-10 pt-3">
        <div className="mb-8 flex items-center justify-between gap-3 text-xs text-ink-muted">
          <span>推文编辑区 · 点区块直接改，选中后浮条上可替换 / AI 重写 / 排序 / 删除</span>
          <span className="shrink-0" data-char-count="">
            {chars} 字
          </span>
        </div>
        {blocks.length === 0 && (
          <div className="rounded-md border border-dashed border-border p-6 text-center text-sm text-ink-muted">画布是空的 —— 从下面放一个区块开始</div>
        )}
        <div className="space-y-1">
          {blocks.map((block, index) => (
            <div
              key={block.id}
              className={`relative rounded-md ${dragId !== null && overIndex === index && block.id !== dragId ? 'ring-2 ring-accent' : ''}`}
              data-row-index={index}
              onDragOver={(event) => onRowDragOver(event, index, block.id)}
              onDrop={(event) => onRowDrop(event, index, block.id)}
            >
              {block === selected && (
                <FloatingBar
                  barRef={barRef}
                  typeMenu={typeMenu}
                  moreOpen={moreOpen}
                  rewriteOpen={panel === 'rewrite'}
                  onConvert={() => {
                    setMoreOpen(false);
                    setPanel(null);
                    setTypeMenu((open) => (open === 'convert' ? null : 'convert'));
                  }}
                  onRewrite={() => {
                    setMoreOpen(false);
                    setTypeMenu(null);
                    setPanel((open) => (open === 'rewrite' ? null : 'rewrite'));
                  }}
                  onMore={() => {
                    setTypeMenu(null);
                    setMoreOpen((open) => !open);
                  }}
                  onDragStart={onDragStart}
                  onDragEnd={endDrag}
                >
                  {moreOpen && <MoreMenu first={index === 0} last={index === blocks.length - 1} onAction={onMoreAction} />}
                  {typeMenu !== null && (
                    <TypeMenu
                      current={block.type}
                      onAssets={() => {
                        setTypeMenu(null);
                        onOpenAssets();
                      }}
                      onPick={onPickType}
                    />
                  )}
                  {panel === 'replace' && (
                    <div className="absolute left-0 top-full z-30 mt-1">
                      <ReplacePanel
                        key={block.id}
                        block={block}
                        onApply={(patch) => onPatch(block.id, patch)}
                        onClose={() => setPanel(null)}
                        onPickImage={onPickImageForBlock}
                      />
                    </div>
                  )}
                  {panel === 'rewrite' && (
                    <div className="absolute left-0 top-full z-30 mt-1">
                      <RewritePanel
                        key={block.id}
                        block={block}
                        blocks={blocks}
                        onApply={(patch) => onPatch(block.id, rewrittenText(block, patch))}
                        onClose={() => setPanel(null)}
                        {...rewriteServices}
                      />
                    </div>
                  )}
                </FloatingBar>
              )}
              <BlockRow block={block} selected={block === selected} onSelectId={onSelectId} onPatchId={onPatch} />
            </div>
          ))}
        </div>
      </div>
    </div>
  );
}

interface BlockRowProps {
  block: Block;
  selected: boolean;
  onSelectId: (id: string) => void;
  onPatchId: (id: string, patch: Partial<Block>) => void;
}

// The list is parsed anew after every keystroke, so every block arrives as a
// new object: a row draws again only when what it shows changed.
const BlockRow = memo(
  function BlockRow({ block, selected, onSelectId, onPatchId }: BlockRowProps) {
    return <BlockView block={block} selected={selected} onSelect={() => onSelectId(block.id)} onPatch={(patch) => onPatchId(block.id, patch)} />;
  },
  (a, b) => a.selected === b.selected && a.onSelectId === b.onSelectId && a.onPatchId === b.onPatchId && sameDrawnBlock(a.block, b.block),
);
