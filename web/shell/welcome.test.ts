import { describe, expect, it } from 'vitest';
import { isWelcomeDocument, welcomeDocument } from './welcome';

describe('welcomeDocument', () => {
  it('is 18 lines in its fixed structure, with no trailing line feed', () => {
    const lines = welcomeDocument.split('\n');
    expect(lines).toHaveLength(18);
    expect(welcomeDocument.endsWith('\n')).toBe(false);
    expect(lines[0]).toBe('# 用Vel Velmora 写稿');
    expect(lines[4]).toBe('## 它做了什么');
    expect(lines[12]).toBe('## 试试手感');
    expect(lines.filter((l) => l.startsWith('- '))).toHaveLength(7);
    expect(lines[6]).toContain('**内联样式**');
    expect(lines[10].startsWith('> ')).toBe(true);
    expect([1, 3, 5, 9, 11, 13].map((i) => lines[i])).toEqual(['', '', '', '', '', '']);
  });

  it.each([
    ['the welcome text', welcomeDocument, true],
    ['the welcome text in white space', `\n\n  ${welcomeDocument}\n \t`, true],
    ['an edited welcome text', welcomeDocument.replace('试试手感', '试试'), false],
    ['an empty text', '', false],
    ['the welcome text and 60,000 spaces', `${welcomeDocument}${' '.repeat(60_000)}`, true],
    ['the welcome text and a long article', `${welcomeDocument}\n${'正文'.repeat(300_000)}`, false],
  ])('counts %s as the welcome text: %s', (_name, text, expected) => {
    expect(isWelcomeDocument(text)).toBe(expected);
  });
});
