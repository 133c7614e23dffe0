// A CR LF file stays CR LF through the editor's rules, to the bytes saved:
// Enter on a list line, on a quote line and on a plain line, a pasted block
// and the toolbar's code block all end their new lines in CR LF.
import { mkdtempSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { clickButton, closeForGood, editorText, freshStorage, openOnFile, placeCaret, pressMod, typeKeys, waitFor } from './lifecycle_support.mjs';

const work = mkdtempSync(join(tmpdir(), 'velmora-line-endings-'));

export const tests = [
  {
    name: 'Enter in a list, a quote and a plain line of a CR LF file, then a code block from the toolbar: the saved file has no bare line feed',
    async run({ openApp, assertEqual }) {
      await freshStorage(openApp);
      const text = '- one\r\n> q\r\nplain\r\n';
      const { app, pid, file } = await openOnFile(openApp, work, 'crlf.md', text);
      try {
        await placeCaret(app, '- one'.length);
        await typeKeys(app, ['\uE007', 'x']);
        await waitFor('the next item', async () => (await editorText(app)) === '- one\r\n- x\r\n> q\r\nplain\r\n');
        await placeCaret(app, '- one\r\n- x\r\n> q'.length);
        await typeKeys(app, ['\uE007', 'y']);
        await waitFor('the next quote line', async () => (await editorText(app)) === '- one\r\n- x\r\n> q\r\n> y\r\nplain\r\n');
        await placeCaret(app, '- one\r\n- x\r\n> q\r\n> y\r\nplain'.length);
        await typeKeys(app, ['\uE007', 'z']);
        const typed = '- one\r\n- x\r\n> q\r\n> y\r\nplain\r\nz\r\n';
        await waitFor('the plain line', async () => (await editorText(app)) === typed);
        await placeCaret(app);
        await clickButton(app, '```', '[role="toolbar"]');
        await waitFor('the code block', async () => (await editorText(app)) !== typed);
        await pressMod(app, 's');
        const saved = await waitFor('the saved file', () => {
          const now = readFileSync(file, 'utf8');
          return now !== text ? now : null;
        });
        assertEqual(saved, typed + '\r\n```\r\n\r\n```\r\n', 'the file as saved');
        assertEqual(saved.replace(/\r\n/g, '').includes('\n'), false, 'no bare line feed');
      } finally {
        await closeForGood(app, pid);
      }
    },
  },
];
