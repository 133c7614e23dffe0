import { describe, expect, it } from 'vitest';
import { applyKeyRule, listItemPattern, quoteLinePattern, type RuleKey } from './keyRules';
import { mark, marked } from './textMarks.test-util';

const tab: RuleKey = { key: 'Tab', shiftKey: false };
const shiftTab: RuleKey = { key: 'Tab', shiftKey: true };
const enter: RuleKey = { key: 'Enter', shiftKey: false };
const shiftEnter: RuleKey = { key: 'Enter', shiftKey: true };

function press(source: string, key: RuleKey): string | null {
  const { text, selection } = marked(source);
  const edit = applyKeyRule(text, selection, key);
  return edit === null ? null : mark(edit.text, edit.cursor);
}

describe('key rules', () => {
  // (text with caret or selection, key) -> (text with caret), or null when the key is left to the editor.
  const cases: Array<[string, string, RuleKey, string | null]> = [
    ['Tab replaces the selection', 'x[abc]x', tab, 'x  |x'],
    ['Tab at a caret', 'ab|', tab, 'ab  |'],
    ['Shift+Tab removes two of four spaces', '    |foo', shiftTab, '  |foo'],
    ['Shift+Tab removes the last two', '  |foo', shiftTab, '|foo'],
    ['Shift+Tab removes a single space', 'a |b', shiftTab, 'a|b'],
    ['Shift+Tab counts only spaces before the caret, anywhere on the line', 'foo   |bar', shiftTab, 'foo |bar'],
    ['Shift+Tab at a line start changes nothing', 'a\n|  b', shiftTab, 'a\n|  b'],
    ['Shift+Tab after a tab changes nothing', '\t|x', shiftTab, '\t|x'],
    ['Shift+Tab keeps the selected text and collapses the caret', '  [sel]', shiftTab, '|sel'],
    ['Enter continues a bullet', '- a|', enter, '- a\n- |'],
    ['Enter continues a star bullet', '* a|', enter, '* a\n* |'],
    ['Enter continues a plus bullet', '+ a|', enter, '+ a\n+ |'],
    ['Enter continues a numbered item with its indentation', '  3. item|', enter, '  3. item\n  4. |'],
    ['09. goes on as 10.', '09. x|', enter, '09. x\n10. |'],
    ['a year counts as a number', '2024. was a good year|', enter, '2024. was a good year\n2025. |'],
    ['a long number never turns into exponent notation', '99999999999999999999. x|', enter, '99999999999999999999. x\n100000000000000000000. |'],
    ['the rest of the line moves to the new item', '- ab|cd', enter, '- ab\n- |cd'],
    ['an empty item ends the list', 'x\n  - |', enter, 'x\n|'],
    ['an item of blanks ends the list', '-    |', enter, '|'],
    ['the caret right after the marker counts as empty', '- |item', enter, '|item'],
    ['Enter continues a quote', '> quoted|', enter, '> quoted\n> |'],
    ['an indented quote keeps its indentation', '  >x|', enter, '  >x\n  > |'],
    ['an empty quote is left to the editor', '>|', enter, null],
    ['a quote of a blank is left to the editor', '> |', enter, null],
    ['a bare fence gets its closing fence', '```|', enter, '```\n```\n|'],
    ['a fence with blanks around it too', '  ```  |', enter, '  ```  \n```\n|'],
    ['a fence with a language is left alone', '```js|', enter, null],
    ['the list rule comes before the quote rule', '> - item|', enter, '> - item\n> |'],
    ['a list item holding a quote stays a list', '- > item|', enter, '- > item\n- |'],
    ['"1)" is no list marker', '1) item|', enter, null],
    ['a bullet needs a blank after it', '-item|', enter, null],
    ['Shift+Enter is left to the editor', '- a|', shiftEnter, null],
    ['Enter over a selection is left to the editor', '- [a]', enter, null],
    ['plain text is left to the editor', 'hello|', enter, null],
    ['only the current line counts', '- a\nplain|', enter, null],
    ['other keys are left to the editor', '- a|', { key: 'a', shiftKey: false }, null],
  ];
  it.each(cases)('%s', (_name, before, key, after) => {
    expect(press(before, key)).toBe(after);
  });

  it('stands aside while an input method composes', () => {
    for (const key of [
      { ...enter, isComposing: true },
      { ...enter, keyCode: 229 },
      { ...tab, isComposing: true },
    ]) {
      expect(press('- 中文|', key)).toBeNull();
    }
  });

  it('line patterns read as their dialect says', () => {
    expect(listItemPattern.exec('\u3000- x')?.[1]).toBe('\u3000');
    expect(quoteLinePattern.exec('>  x')?.[2]).toBe(' x');
  });
});
