// One rich-text field of a block. It shows the block's text and reports what
// the writer makes of it as HTML (see richText.ts for what stands between the
// two), a typed line that would open a Markdown construct guarded so that the
// block stays one block of its type. A field that has the focus is never filled again, so typing is not
// interrupted when the document is parsed anew under it; a field that was
// only focused and left reports nothing.
import { createElement, useCallback, useLayoutEffect, useRef, useState, type ClipboardEvent, type FormEvent, type KeyboardEvent } from 'react';
import DOMPurify from 'dompurify';
import { guardTypedLines, unguardLines } from '../../blocks';
import { fieldIsEmpty, fillField, readField, scrubField, toFieldContent } from './richText';

export type EditableTag = 'div' | 'h1' | 'h2' | 'h3' | 'p' | 'li';

export interface EditableTextProps {
  /** The text to show. */
  html: string;
  /** Called with the field's HTML when an edit makes it differ from `html`. */
  onChange: (html: string) => void;
  className?: string;
  /** Shown while the field holds nothing. */
  placeholder?: string;
  tag?: EditableTag;
  /**
   * Whether each line of the text stands at the start of a Markdown line, so
   * that a typed line opening a construct (a fence, a list, a heading) is
   * kept as text (`guardTypedLines`); a heading's text follows its marks.
   */
  lineStarts?: boolean;
}

// Pasted markup keeps its structure and inline emphasis, not the look of the page it came from.
const pastedTags = ['a', 'b', 'br', 'code', 'del', 'div', 'em', 'i', 'img', 'ins', 'kbd', 'mark', 'p', 's', 'span', 'strong', 'sub', 'sup', 'u'];
const pastedAttributes = ['href', 'title', 'src', 'alt'];

export function cleanPastedMarkup(html: string): string {
  return DOMPurify.sanitize(html, { ALLOWED_TAGS: pastedTags, ALLOWED_ATTR: pastedAttributes, ALLOW_DATA_ATTR: false }) as string;
}

/** Puts markup where the caret is, through the editing command where the engine has it (true then: an input event follows). */
function insertAtCaret(field: HTMLElement, html: string): boolean {
  const doc = field.ownerDocument;
  if (typeof doc.execCommand === 'function' && doc.execCommand('insertHTML', false, html)) return true;
  const selection = doc.getSelection();
  const range = selection && selection.rangeCount > 0 ? selection.getRangeAt(0) : null;
  const template = doc.createElement('template');
  template.innerHTML = html;
  const last = template.content.lastChild;
  if (range && field.contains(range.commonAncestorContainer)) {
    range.deleteContents();
    range.insertNode(template.content);
  } else {
    field.append(template.content);
  }
  if (last && selection) {
    selection.removeAllRanges();
    const after = doc.createRange();
    after.setStartAfter(last);
    selection.addRange(after);
  }
  return false;
}

let fieldCount = 0;

function caretToEnd(element: HTMLElement): void {
  const selection = element.ownerDocument.getSelection();
  if (!selection) return;
  const range = element.ownerDocument.createRange();
  range.selectNodeContents(element);
  range.collapse(false);
  selection.removeAllRanges();
  selection.addRange(range);
}

export function EditableText({ html, onChange, className, placeholder, tag = 'div', lineStarts = true }: EditableTextProps) {
  const ref = useRef<HTMLElement | null>(null);
  const [nonce] = useState(() => `f${++fieldCount}`);
  const [empty, setEmpty] = useState(html === '');
  // The text the field stands for, its chips, whether there was input since
  // the last report, and whether a reported change is still on its way back.
  const shown = useRef({ text: null as string | null, chips: [] as string[], edited: false, awaiting: false });
  const latest = useRef({ html, onChange, lineStarts });
  latest.current = { html, onChange, lineStarts };

  const fill = useCallback(
    (element: HTMLElement, text: string) => {
      // The guards of typed lines are not shown: the field holds what was typed.
      const content = toFieldContent(latest.current.lineStarts ? unguardLines(text) : text);
      fillField(element, content, nonce);
      shown.current = { text, chips: content.chips, edited: false, awaiting: false };
      setEmpty(fieldIsEmpty(element));
    },
    [nonce],
  );

  useLayoutEffect(() => {
    const element = ref.current;
    if (!element) return;
    const focused = element.contains(element.ownerDocument.activeElement);
    if (!focused) {
      if (shown.current.text !== html) fill(element, html);
      return;
    }
    // Typing: the text comes back parsed anew, perhaps written a little
    // differently; the field keeps what the writer sees and the caret.
    if (shown.current.awaiting) {
      shown.current.awaiting = false;
      return;
    }
    // A change from elsewhere (undo, an applied rewrite) while the caret is here.
    if (shown.current.text !== html && !shown.current.edited) {
      fill(element, html);
      caretToEnd(element);
    }
  }, [html, fill]);

  const report = useCallback(() => {
    const element = ref.current;
    if (!element) return;
    const read = readField(element, shown.current.chips, nonce);
    const text = latest.current.lineStarts ? guardTypedLines(shown.current.text ?? '', read) : read;
    shown.current.text = text;
    shown.current.edited = false;
    if (text !== latest.current.html) {
      shown.current.awaiting = true;
      latest.current.onChange(text);
    }
  }, [nonce]);

  const onInput = useCallback(
    (event: FormEvent<HTMLElement>) => {
      const element = ref.current;
      if (!element) return;
      // Whatever the engine itself put in (a drop from another program) is cleaned where it stands.
      scrubField(element, nonce);
      shown.current.edited = true;
      setEmpty(fieldIsEmpty(element));
      // The text of an unfinished composition is reported when it ends.
      if ((event.nativeEvent as InputEvent).isComposing) return;
      report();
    },
    [nonce, report],
  );

  const onBlur = useCallback(() => {
    const element = ref.current;
    if (!element) return;
    // Only input not yet reported: a field that was focused and left reports nothing.
    if (shown.current.edited) report();
    // The list may have been replaced while the field had the focus.
    else if (shown.current.text !== latest.current.html) fill(element, latest.current.html);
  }, [report, fill]);

  // Undo and redo replace the document (the shell takes the keys): what comes back is not an echo of typing.
  const onKeyDown = useCallback((event: KeyboardEvent<HTMLElement>) => {
    if ((event.ctrlKey || event.metaKey) && (event.key.toLowerCase() === 'z' || event.key.toLowerCase() === 'y')) shown.current.awaiting = false;
  }, []);

  const onPaste = useCallback(
    (event: ClipboardEvent<HTMLElement>) => {
      const markup = event.clipboardData.getData('text/html');
      if (markup === '' || !ref.current) return;
      event.preventDefault();
      if (insertAtCaret(ref.current, cleanPastedMarkup(markup))) return;
      // Inserted by hand: no input event follows.
      shown.current.edited = true;
      setEmpty(fieldIsEmpty(ref.current));
      report();
    },
    [report],
  );

  return createElement(tag, {
    ref,
    className: [
      'outline-none whitespace-pre-wrap break-words',
      'data-[empty=true]:before:pointer-events-none data-[empty=true]:before:text-ink-muted/60 data-[empty=true]:before:content-[attr(data-placeholder)]',
      className ?? '',
    ].join(' '),
    contentEditable: true,
    suppressContentEditableWarning: true,
    spellCheck: false,
    'data-placeholder': placeholder,
    'data-empty': empty && placeholder ? 'true' : 'false',
    'data-rich-field': '',
    onInput,
    onBlur,
    onPaste,
    onKeyDown,
    onCompositionEnd: () => {
      shown.current.edited = true;
      report();
    },
  });
}
