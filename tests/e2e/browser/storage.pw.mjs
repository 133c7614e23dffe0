// The built page in a plain browser: the storage layer keeps its values across
// a reload, saves become downloads, secrets stay in memory.
const api = (page, fn, ...args) => page.evaluate(fn, args);

async function open(page, base) {
  await page.goto(base);
  await page.waitForFunction(() => document.readyState === 'complete' && !!window.__velmoraAutomation);
}

function same(actual, expected, what) {
  const a = JSON.stringify(actual), e = JSON.stringify(expected);
  if (a !== e) throw new Error(`${what}: expected ${e}, got ${a}`);
}

export const tests = [
  {
    name: 'storage round trip across a reload, in browser mode',
    async run({ page, base }) {
      await open(page, base);
      same(await api(page, () => window.__velmoraAutomation.hostAdapter.isDesktop), false, 'browser mode');
      const record = { title: '草稿', items: [1, 2, { ok: true }], none: null };
      same(
        await api(page, ([r]) => {
          const s = window.__velmoraAutomation.storage;
          return [s.storageSetJson('velmora-e2e-record', r), s.storageSetNumber('velmora-e2e-width', 0.5), s.storageSetString('velmora-e2e-text', '')];
        }, record),
        [true, true, true],
        'writes',
      );
      await page.reload();
      await page.waitForFunction(() => !!window.__velmoraAutomation);
      same(
        await api(page, () => {
          const s = window.__velmoraAutomation.storage;
          return [s.storageGetJson('velmora-e2e-record', 'fallback'), s.storageGetNumber('velmora-e2e-width', 9), s.storageGetString('velmora-e2e-text', 'fallback'), s.storageGetJson('velmora-e2e-absent', 'fallback')];
        }),
        [record, 0.5, '', 'fallback'],
        'reads after the reload',
      );
    },
  },
  {
    name: 'saving a document starts a download of its last path part and answers the default path',
    async run({ page, base }) {
      await open(page, base);
      const [download, answer] = await Promise.all([
        page.waitForEvent('download'),
        api(page, () => window.__velmoraAutomation.hostAdapter.saveFileAs('/docs/周报/笔记.md', '# 内容\n')),
      ]);
      same(answer, '/docs/周报/笔记.md', 'answer');
      same(download.suggestedFilename(), '笔记.md', 'file name');
      const stream = await download.createReadStream();
      const chunks = [];
      for await (const c of stream) chunks.push(c);
      same(Buffer.concat(chunks).toString('utf8'), '# 内容\n', 'downloaded content');
      same(await api(page, () => window.__velmoraAutomation.hostAdapter.readPath('/docs/周报/笔记.md')), null, 'no reads without a host');
    },
  },
  {
    name: 'secrets are kept in memory only and are gone after a reload',
    async run({ page, base }) {
      await open(page, base);
      await api(page, () => window.__velmoraAutomation.writeSecret('velmora-chat-key', 'sk-e2e-secret'));
      same(await api(page, () => window.__velmoraAutomation.readSecret('velmora-chat-key')), 'sk-e2e-secret', 'read back');
      const stored = await api(page, () => JSON.stringify({ ...localStorage }));
      if (stored.includes('sk-e2e-secret')) throw new Error('the secret reached local storage');
      await page.reload();
      await page.waitForFunction(() => !!window.__velmoraAutomation);
      same(await api(page, () => window.__velmoraAutomation.readSecret('velmora-chat-key')), null, 'after the reload');
    },
  },
];
