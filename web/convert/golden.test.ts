import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import { renderMarkdown } from './renderer';
import { getPlatformAdapter } from './platforms';

// Expected HTML lives in __fixtures__/golden; a change shows up as a failing
// diff and is only accepted by rewriting the file (vitest -u) and reviewing it.
const articles = ['travel-notes', 'release-checklist', 'raw-html'];
const platforms = ['weixin', 'zhihu', 'juejin', 'generic'];

describe.each(articles)('%s', (article) => {
  const markdown = readFileSync(new URL(`./__fixtures__/articles/${article}.md`, import.meta.url), 'utf8');
  const rendered = renderMarkdown(markdown);

  it.each(platforms)('converts for %s', async (platform) => {
    await expect(getPlatformAdapter(platform).adapt(rendered) + '\n').toMatchFileSnapshot(
      `./__fixtures__/golden/${article}.${platform}.html`,
    );
  });
});
