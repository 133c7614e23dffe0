// One block in the editor, drawn by its type, with the parts the writer edits
// in place. Every change is reported as a patch of the block's fields.
import { useContext, useState } from 'react';
import { columnRatios, fenceBreakingLine, fenceMarker, normalizeRatio, pictureAddress, pictureDestination, type Block } from '../../blocks';
import { blockPictureSrc, PictureFolder } from '../imageSource';
import { calloutToneStyle, calloutToneStyles } from './calloutTones';
import { EditableText } from './EditableText';

export interface BlockViewProps {
  block: Block;
  selected: boolean;
  onSelect: () => void;
  onPatch: (patch: Partial<Block>) => void;
}

const headingSizes = { 1: 'text-2xl font-bold', 2: 'text-xl font-bold', 3: 'text-lg font-semibold' } as const;
const inputClass = 'min-w-0 rounded border border-border bg-surface px-2 py-1 text-xs text-ink outline-none focus:border-accent';

function headingLevel(level: number | undefined): 1 | 2 | 3 {
  if (level === undefined || !Number.isFinite(level)) return 2;
  return Math.min(3, Math.max(1, Math.trunc(level))) as 1 | 2 | 3;
}

/** Replaces entry k of a list (padded with empty entries up to k). */
function replaced(list: readonly string[], k: number, value: string): string[] {
  const next = list.slice();
  while (next.length <= k) next.push('');
  next[k] = value;
  return next;
}

// The dialect ends a fence at any line that begins with three backticks, so
// such a line would cut the block there and turn the rest of the document
// into other blocks: a text holding one is kept here, with a warning, and
// reaches the document only once the line is gone.
// The backtick is written \x60 and the fence as fenceMarker, so no plain-text reader takes them for a template literal.
const backticks = /\x60/g;

function CodeBody({ block, onPatch }: Pick<BlockViewProps, 'block' | 'onPatch'>) {
  const [held, setHeld] = useState<{ base: string; text: string } | null>(null);
  const text = block.text ?? '';
  // A text held back for another version of the block no longer applies.
  const draft = held !== null && held.base === text ? held.text : null;
  const shown = draft ?? text;
  const broken = draft === null ? -1 : fenceBreakingLine({ ...block, text: draft, source: undefined });
  return (
    <div className="space-y-1">
      {/* A renderer takes a fence whose word holds a backtick for text, and its closing line for a fence running to the end. */}
      <input
        className={`${inputClass} w-32 font-mono`}
        placeholder="语言"
        value={block.lang ?? ''}
        spellCheck={false}
        onChange={(e) => onPatch({ lang: e.target.value.replace(backticks, '') })}
      />
      <textarea
        className="block w-full resize-y rounded border border-border bg-surface-muted px-3 py-2 font-mono text-xs leading-5 text-ink outline-none focus:border-accent"
        placeholder="代码"
        spellCheck={false}
        rows={Math.max(2, shown.split('\n').length)}
        value={shown}
        onChange={(e) => {
          const value = e.target.value;
          if (fenceBreakingLine({ ...block, text: value, source: undefined }) >= 0) {
            setHeld({ base: text, text: value });
            return;
          }
          setHeld(null);
          onPatch({ text: value });
        }}
      />
      {broken >= 0 && (
        <p className="text-xs text-amber-700" data-fence-warning="">
          第 {broken + 1} 行以 {fenceMarker} 开头，存盘时代码块会在这一行提前结束：改掉这一行后才写回正文
        </p>
      )}
    </div>
  );
}

// The address field shows the address as the writer reads it and writes
// what is typed as every picture address is written.
function ImageBody({ block, onPatch }: Pick<BlockViewProps, 'block' | 'onPatch'>) {
  const folder = useContext(PictureFolder);
  const src = block.src ?? '';
  return (
    <div className="space-y-2">
      {src !== '' ? (
        <img className="max-h-64 w-full object-contain" src={blockPictureSrc(src, folder)} alt={block.alt ?? ''} draggable={false} />
      ) : (
        <div className="flex h-24 items-center justify-center rounded border border-dashed border-border text-xs text-ink-muted">还没有图片地址</div>
      )}
      <div className="flex gap-2">
        <input className={`${inputClass} flex-1`} placeholder="图注" value={block.alt ?? ''} onChange={(e) => onPatch({ alt: e.target.value })} />
        <input
          className={`${inputClass} flex-1`}
          placeholder="https://…（本机路径平台拉不到）"
          value={pictureAddress(src)}
          spellCheck={false}
          onChange={(e) => onPatch({ src: pictureDestination(e.target.value) ?? src })}
        />
      </div>
    </div>
  );
}

function Body({ block, onPatch }: Pick<BlockViewProps, 'block' | 'onPatch'>) {
  const text = block.text ?? '';
  switch (block.type) {
    case 'heading': {
      const level = headingLevel(block.level);
      // A line end would end the heading there and start a paragraph: it becomes a line break inside it.
      return (
        <EditableText
          tag={`h${level}`}
          className={headingSizes[level]}
          html={text}
          placeholder="标题"
          lineStarts={false}
          onChange={(html) => onPatch({ text: html.replace(/\r?\n/g, '<br>') })}
        />
      );
    }
    case 'paragraph':
      return <EditableText tag="p" className="leading-7" html={text} placeholder="正文" onChange={(html) => onPatch({ text: html })} />;
    case 'quote':
      return (
        <div className="border-l-4 border-border pl-3 text-ink-muted">
          <EditableText tag="p" className="leading-7" html={text} placeholder="引用" onChange={(html) => onPatch({ text: html })} />
        </div>
      );
    case 'list': {
      const items = text.split('\n');
      const List = block.ordered ? 'ol' : 'ul';
      return (
        <List className={`${block.ordered ? 'list-decimal' : 'list-disc'} space-y-1 pl-6 leading-7`}>
          {items.map((item, k) => (
            <EditableText key={k} tag="li" html={item} onChange={(html) => onPatch({ text: replaced(items, k, html).join('\n') })} />
          ))}
        </List>
      );
    }
    case 'code':
      return <CodeBody block={block} onPatch={onPatch} />;
    case 'image':
      return <ImageBody block={block} onPatch={onPatch} />;
    case 'divider':
      return <hr className="my-3 border-border" />;
    case 'callout': {
      const style = calloutToneStyle(block.tone);
      return (
        <div className={`space-y-1 rounded border-l-4 px-3 py-2 ${style.box}`}>
          <select className="rounded border border-current/20 bg-transparent text-xs" value={style.tone} onChange={(e) => onPatch({ tone: e.target.value })}>
            {calloutToneStyles.map((s) => (
              <option key={s.tone} value={s.tone}>
                {s.label}
              </option>
            ))}
          </select>
          <EditableText className="leading-7" html={text} placeholder="提示内容" onChange={(html) => onPatch({ text: html })} />
        </div>
      );
    }
    case 'columns': {
      const columns = block.columns && block.columns.length >= 2 ? block.columns : ['', ''];
      return (
        <div className="space-y-1">
          <select className="rounded border border-border bg-surface text-xs" value={normalizeRatio(block.ratio)} onChange={(e) => onPatch({ ratio: e.target.value })}>
            {columnRatios.map((ratio) => (
              <option key={ratio} value={ratio}>
                {ratio}
              </option>
            ))}
          </select>
          <table className="w-full table-fixed border-collapse">
            <tbody>
              <tr>
                {columns.map((column, k) => (
                  <td key={k} className="border border-border p-2 align-top">
                    <EditableText html={column} onChange={(html) => onPatch({ columns: replaced(columns, k, html) })} />
                  </td>
                ))}
              </tr>
            </tbody>
          </table>
        </div>
      );
    }
    default:
      return null;
  }
}

export function BlockView({ block, selected, onSelect, onPatch }: BlockViewProps) {
  return (
    <div
      className={`rounded-md border px-3 py-2 ${selected ? 'border-accent ring-2 ring-accent/30' : 'border-transparent hover:border-border'}`}
      data-block-id={block.id}
      data-block-type={block.type}
      data-selected={selected ? 'true' : 'false'}
      onMouseDown={onSelect}
      onFocus={onSelect}
    >
      <Body block={block} onPatch={onPatch} />
    </div>
  );
}

function sameList<T>(a: readonly T[] | undefined, b: readonly T[] | undefined): boolean {
  if (a === b) return true;
  if (!a || !b || a.length !== b.length) return false;
  return a.every((v, k) => v === b[k]);
}

/** True when the two blocks draw the same: the list is parsed anew after every keystroke. */
export function sameDrawnBlock(a: Block, b: Block): boolean {
  return (
    a === b ||
    (a.id === b.id &&
      a.type === b.type &&
      a.text === b.text &&
      a.level === b.level &&
      a.ordered === b.ordered &&
      a.tone === b.tone &&
      a.ratio === b.ratio &&
      a.alt === b.alt &&
      a.src === b.src &&
      a.lang === b.lang &&
      a.indented === b.indented &&
      sameList(a.columns, b.columns))
  );
}

