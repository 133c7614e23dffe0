import { describe, expect, it } from 'vitest';
import { changesFrom, pageEnd, textReceiver, textSender, workerEnd } from './conversionWire';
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

  it.each(rows)('%s: each text arrives exactly', (_, texts) => {
    const send = textSender();
    const receive = textReceiver();
    for (const text of texts) expect(receive('doc', send('doc', text))).toBe(text);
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
    expect(() => textReceiver()('doc', { head: 1, tail: 0, middle: '' })).toThrow(/before any text/);
  });
});

describe('conversions through the two ends', () => {
  const settings = { platformId: 'weixin', canvas: true } as const;
  const run = (docs: string[], extra: Partial<ConversionJob> = {}) => {
    const page = pageEnd();
    const worker = workerEnd();
    return docs.map((doc, id) => {
      const job: ConversionJob = { ...settings, ...extra, doc };
      const received = worker.request(page.request(id, job));
      expect(received).toEqual({ id, job });
      const conversion = convertDocument(received.job);
      const { id: answered, result } = page.answer(structuredClone(worker.answer(id, conversion)));
      expect(answered).toBe(id);
      return { conversion, result };
    });
  };

  it('the page receives every conversion exactly, edit after edit', () => {
    const doc = lines(4000, '**bold** and `code`');
    const docs = [doc, at(doc, 40_000, '\n\n## 插入的标题\n\n'), at(doc, 40_000, '\n\n## 插入的标题\n\n').slice(5000), 'short'];
    for (const { conversion, result } of run(docs)) {
      expect(result.html).toBe(conversion.html);
      expect(result.canvasHtml).toBe(conversion.canvasHtml);
      expect(result.previewHtml).toBe(conversion.previewHtml);
      expect(result.words).toEqual(conversion.words);
    }
  });

  it('the preview copy with pictures at loadable addresses, and no canvas body, arrive as they left', () => {
    const doc = `![a](cover.png)\n\n${lines(4000)}`;
    const results = run([doc, at(doc, 30_000, 'typed')], { canvas: false, pictures: { folder: '/home/u', assetBase: 'asset://localhost/' } });
    for (const { conversion, result } of results) {
      expect(conversion.previewHtml).not.toBeNull();
      expect(result.previewHtml).toBe(conversion.previewHtml);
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
