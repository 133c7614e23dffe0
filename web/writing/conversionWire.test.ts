import { describe, expect, it } from 'vitest';
import { changedPieces, changesFrom, isPiece, pageEnd, pieceLength, textOf, textReceiver, textSender, workerEnd, type TextPiece } from './conversionWire';
import { convertDocument, type Conversion, type ConversionJob } from './previewConversion';

const lines = (n: number, word = 'words') => Array.from({ length: n }, (_, i) => `${i} 第${i}段 😀 ${word}\n`).join('');
const long = lines(8000);
const at = (text: string, i: number, insert: string, cut = 0) => text.slice(0, i) + insert + text.slice(i + cut);

describe('texts crossing as changes', () => {
  // Each row: the texts sent one after another under one name.
  const rows: Array<[string, string[]]> = [
    ['a word typed in the middle, then another', [long, at(long, 90_000, 'x'), at(at(long, 90_000, 'x'), 90_001, 'y')]],
    ['the start and the end changed', [long, at(at(long, 0, '# new\n'), long.length + 6, '\nend')]],
    ['a large cut, then the text put back', [long, at(long, 10_000, '', 100_000), long]],
    ['the same text again', [long, long]],
    ['between two halves of a pair of surrogates', [long, at(long, long.indexOf('😀') + 1, 'x')]],
    ['a repeated text grown by one unit', ['a'.repeat(changesFrom * 2), 'a'.repeat(changesFrom * 2 + 1), 'a'.repeat(changesFrom * 2)]],
    ['long, short, long again', [long, 'short', long, at(long, 5, 'z')]],
    ['everything replaced', [long, long.toUpperCase()]],
  ];

  // Rows whose new stretches are longer than a piece.
  const grown = lines(40_000);
  const pieceRows: Array<[string, string[]]> = [
    ['a long first text', [grown]],
    ['a long paste into a long text', [long, at(long, 50_000, grown)]],
    ['a long paste, then a keystroke', [long, at(long, 50_000, grown), at(at(long, 50_000, grown), 60_000, 'k')]],
    ['a cut exactly a piece long after a high surrogate', ['😀'.repeat(pieceLength)]],
  ];

  it.each([...rows, ...pieceRows])('%s: each text arrives exactly, with and without pieces', (_, texts) => {
    for (const ahead of [false, true]) {
      const { receive, piece } = textReceiver();
      const pieces: TextPiece[] = [];
      const send = textSender(ahead ? (p) => pieces.push(p) : undefined);
      for (const text of texts) {
        const sent = send('doc', text);
        for (const p of pieces.splice(0)) {
          expect(p.piece.length).toBeLessThanOrEqual(pieceLength + 1);
          expect(/[\uD800-\uDBFF]$/.test(p.piece)).toBe(false);
          piece(p);
        }
        expect(receive('doc', sent)).toBe(text);
      }
    }
  });

  it('a keystroke in a long text crosses as the keystroke, a short text whole, the first text whole', () => {
    const send = textSender();
    expect(send('doc', long)).toBe(long);
    expect(send('doc', at(long, 90_000, 'x'))).toEqual({ head: 90_000, tail: long.length - 90_000, middle: 'x' });
    expect(send('doc', 'short')).toBe('short');
    // Each name has a history of its own.
    expect(send('other', long)).toBe(long);
  });

  it('a change with no text before it is refused, not guessed', () => {
    const { receive } = textReceiver();
    expect(() => receive('doc', { head: 1, tail: 0, middle: '' })).toThrow(/before any text/);
    expect(() => receive('doc', { head: 0, tail: 0, pieces: 2 })).toThrow(/names 2 pieces, 0 came/);
  });
});

describe('texts kept as pieces', () => {
  const big = (n: number, unit: string) => unit.repeat(Math.ceil(n / unit.length)).slice(0, n);
  const wire = [big(pieceLength, 'ab'), big(pieceLength, 'cd'), big(pieceLength, 'ef'), big(1000, 'gh')];
  const whole = wire.join('');
  // Each row: the pieces before, the change (head, tail, middle's pieces).
  const rows: Array<[string, string[], number, number, string[]]> = [
    ['a keystroke inside a piece', wire, 700_000, whole.length - 700_000, ['x']],
    ['a keystroke at a piece boundary', wire, pieceLength, whole.length - pieceLength, ['x']],
    ['a cut across two boundaries', wire, 100, whole.length - 2 * pieceLength - 50, []],
    ['head and tail inside one piece', wire, 10, whole.length - 20, ['between']],
    ['a long paste in pieces into the middle', wire, 900_000, whole.length - 900_000, [big(pieceLength, 'p'), big(5000, 'q')]],
    ['everything replaced', wire, 0, 0, ['new']],
    ['nothing changed', wire, whole.length, 0, []],
    ['the end only', wire, whole.length - 3, 0, ['end']],
    ['from nothing', [], 0, 0, [big(pieceLength, 'p'), 'rest']],
    ['to nothing', wire, 0, 0, []],
  ];
  it.each(rows)('%s: the same text, in few pieces', (_, previous, head, tail, middle) => {
    const before = previous.join('');
    const pieces = changedPieces(previous, head, tail, middle);
    expect(textOf(pieces)).toBe(before.slice(0, head) + middle.join('') + before.slice(before.length - tail));
    expect(pieces.every((p) => p.length > 0)).toBe(true);
    // No two neighbours that would fit one piece.
    for (let i = 1; i < pieces.length; i++) expect(pieces[i - 1]!.length + pieces[i]!.length).toBeGreaterThan(pieceLength);
  });

  it('typing into a text that came in pieces keeps it in as few', () => {
    const { receive, piece, piecesOf } = textReceiver();
    const send = textSender(piece);
    let text = big(4 * pieceLength + 123, '标题😀\n');
    receive('html', send('html', text));
    const count = piecesOf('html')!.length;
    for (let k = 0; k < 300; k++) {
      const i = (k * 7919) % text.length;
      text = at(text, i - (i % 2), k % 3 === 0 ? '' : 'ab', k % 3 === 0 ? 2 : 0);
      expect(receive('html', send('html', text))).toBe(text);
    }
    expect(piecesOf('html')!.join('')).toBe(text);
    expect(piecesOf('html')!.length).toBeLessThanOrEqual(count + 1);
    // 300 edits of a 2 MB text: about 12 s on a quiet machine, past the default limit on a busy one.
  }, 120_000);
});

describe('conversions through the two ends', () => {
  const settings = { platformId: 'weixin', canvas: true } as const;
  // The worker's messages as the page takes them: the pieces sent ahead, then the answer.
  const run = (docs: string[], extra: Partial<ConversionJob> = {}) => {
    const page = pageEnd();
    const posted: unknown[] = [];
    const worker = workerEnd((p) => posted.push(p));
    return docs.map((doc, id) => {
      const job: ConversionJob = { ...settings, ...extra, doc };
      const received = worker.request(page.request(id, job));
      expect(received).toEqual({ id, job });
      const conversion = convertDocument(received.job);
      posted.push(worker.answer(id, conversion));
      const messages = posted.splice(0).map((m) => structuredClone(m));
      for (const m of messages.slice(0, -1)) {
        expect(isPiece(m)).toBe(true);
        page.piece(m as TextPiece);
      }
      expect(isPiece(messages.at(-1))).toBe(false);
      const { id: answered, result } = page.answer(messages.at(-1) as Parameters<typeof page.answer>[0]);
      expect(answered).toBe(id);
      return { conversion, result, pieces: messages.length - 1 };
    });
  };

  it('the page receives every conversion exactly, edit after edit', () => {
    const doc = lines(4000, '**bold** and `code`');
    const pasted = at(doc, 40_000, lines(20_000, '| 表 | 格 |'));
    const docs = [doc, at(doc, 40_000, '\n\n## 插入的标题\n\n'), at(doc, 40_000, '\n\n## 插入的标题\n\n').slice(5000), pasted, at(pasted, 10, 'k'), 'short'];
    const results = run(docs);
    // The paste's HTML came in pieces, the keystroke after it as a change.
    expect(results.map((r) => r.pieces > 0)).toEqual([false, false, false, true, false, false]);
    for (const { conversion, result } of results) {
      expect(result.html).toBe(conversion.html);
      expect(result.canvasHtml).toBe(conversion.canvasHtml);
      expect(result.previewHtml).toBe(conversion.previewHtml);
      expect(result.words).toEqual(conversion.words);
      // The preview's cuts come with the pieces of the HTML they were made for.
      expect(result.previewPlan?.source?.join('')).toBe(conversion.html);
    }
  });

  it('the preview copy with pictures at loadable addresses, and no canvas body, arrive as they left', () => {
    const doc = `![a](cover.png)\n\n${lines(4000)}`;
    const results = run([doc, at(doc, 30_000, 'typed')], { canvas: false, pictures: { folder: '/home/u', assetBase: 'asset://localhost/' } });
    for (const { conversion, result } of results) {
      expect(conversion.previewHtml).not.toBeNull();
      expect(result.previewHtml).toBe(conversion.previewHtml);
      expect(result.previewPlan?.source?.join('')).toBe(conversion.previewHtml);
      expect(result.canvasHtml).toBeNull();
      expect(result.html).toBe(conversion.html);
    }
  });

  it('a long answer after a keystroke is far smaller than the HTML', () => {
    const page = pageEnd();
    const worker = workerEnd();
    const doc = lines(6000);
    const answerSize = (id: number, text: string) => {
      const answer = worker.answer(id, convertDocument(worker.request(page.request(id, { ...settings, doc: text })).job) as Conversion);
      page.answer(answer);
      return JSON.stringify({ ...answer, previewPlan: undefined }).length;
    };
    const first = answerSize(0, doc);
    expect(answerSize(1, at(doc, 60_000, 'x'))).toBeLessThan(first / 20);
  });
});
