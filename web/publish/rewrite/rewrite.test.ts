// The rewrite's pure rules: actions per type, the prompt sent for a fixed
// list, the context and its cuts, the settings check, cleaning the answer and
// fitting it to the block.
import { describe, expect, it } from 'vitest';
import { parseBlocks, type Block, type BlockType } from '../../blocks';
import { findRewriteAction, rewriteActionsFor, rewriteSystemPrompt } from './rewriteActions';
import { cleanRewriteOutput, fitRewriteToBlock, rewritePatch } from './rewriteOutput';
import { blockRewriteText, buildRewritePrompt, checkChatSettings, rewriteContext } from './rewritePrompt';

const block = (type: BlockType, fields: Partial<Block> = {}, id = `${type}-x`): Block => ({ id, type, text: '', ...fields });

describe('actions by block type', () => {
  it.each<[BlockType, string[]]>([
    ['heading', ['polish', 'shorter', 'headline']],
    ['paragraph', ['polish', 'shorter', 'longer', 'sellpoints', 'scene']],
    ['quote', ['polish', 'shorter', 'longer']],
    ['callout', ['polish', 'shorter', 'longer']],
    ['list', ['polish', 'shorter', 'longer', 'sellpoints']],
    ['code', ['polish']],
    ['image', ['caption']],
    ['divider', []],
    ['columns', []],
  ])('%s offers %j', (type, keys) => {
    expect(rewriteActionsFor(type).map((a) => a.key)).toEqual(keys);
  });

  it('finds an action by key and nothing for an unknown one', () => {
    expect(findRewriteAction('headline')?.label).toBe('改标题');
    expect(findRewriteAction('nope')).toBeUndefined();
  });

  it('joins the system prompt without separators', () => {
    expect(rewriteSystemPrompt.startsWith('【区块改写】你是电商推文的文字编辑，只改用户指定的那一块。硬规则：1. 只输出')).toBe(true);
    expect(rewriteSystemPrompt.endsWith('5. 拿不准就不要加内容，宁可接近原文。')).toBe(true);
    expect(rewriteSystemPrompt).not.toMatch(/\n/);
  });
});

describe('the prompt for a fixed list', () => {
  const blocks = parseBlocks('# 新款保温杯\n\n316 不锈钢内胆，  保温 12 小时。\n\n---\n\n![杯子正面](https://img.test/a.png)\n');
  const paragraph = blocks.find((b) => b.type === 'paragraph')!;

  it('is the system prompt and the user message, part by part', () => {
    const prompt = buildRewritePrompt({ blocks, blockId: paragraph.id, action: 'scene', extra: '  别用感叹号 ' });
    expect(prompt.user).toBe(
      [
        '这一块的类型：paragraph',
        '这篇其他区块（仅供参考上下文，不要改写它们）：\n- heading：新款保温杯\n- image：杯子正面',
        '要改的这一块原文：\n316 不锈钢内胆，  保温 12 小时。',
        `改写要求：${findRewriteAction('scene')!.instruction}`,
        '用户额外要求：别用感叹号',
        '现在只输出改写后的这一块正文。',
      ].join('\n\n'),
    );
    expect(prompt.messages).toEqual([
      { role: 'system', content: rewriteSystemPrompt },
      { role: 'user', content: prompt.user },
    ]);
  });

  it('leaves out a blank extra request and says when there is no other block', () => {
    const only = parseBlocks('孤零零的一段\n');
    const prompt = buildRewritePrompt({ blocks: only, blockId: only[0].id, action: 'polish', extra: ' \u3000' });
    expect(prompt.user).toBe(
      ['这一块的类型：paragraph', '（这篇没有别的区块）', '要改的这一块原文：\n孤零零的一段', `改写要求：${findRewriteAction('polish')!.instruction}`, '现在只输出改写后的这一块正文。'].join('\n\n'),
    );
  });

  it.each([
    ['an unknown block', { blockId: 'paragraph-99', action: 'polish' }],
    ['an unknown action', { blockId: 'paragraph-x', action: 'nope' }],
  ])('sends nothing for %s', (_, input) => {
    const prompt = buildRewritePrompt({ blocks: [block('paragraph', { text: 'a' })], extra: '', ...input });
    expect(prompt.user).toBe('');
    expect(prompt.messages).toEqual([]);
  });
});

describe('the context', () => {
  const run = (n: number, text: (k: number) => string) => Array.from({ length: n }, (_, k) => block('paragraph', { text: text(k) }, `p${k}`));

  it('of one block is empty, of an unknown id too', () => {
    expect(rewriteContext([block('paragraph', { text: 'a' }, 'p0')], 'p0')).toBe('');
    expect(rewriteContext(run(3, String), 'missing')).toBe('');
  });

  it('names at most six blocks on each side, by position', () => {
    const lines = rewriteContext(run(20, (k) => `第${k}段`), 'p10').split('\n');
    expect(lines).toEqual(['- paragraph：第4段', '- paragraph：第5段', '- paragraph：第6段', '- paragraph：第7段', '- paragraph：第8段', '- paragraph：第9段',
      '- paragraph：第11段', '- paragraph：第12段', '- paragraph：第13段', '- paragraph：第14段', '- paragraph：第15段', '- paragraph：第16段']);
  });

  it('skips blank neighbours without taking more from further away', () => {
    const blocks = [block('paragraph', { text: 'far' }, 'a'), block('divider', {}, 'b'), block('paragraph', { text: ' \n ' }, 'c'), block('columns', { columns: ['x', 'y'] }, 'd'), block('paragraph', { text: 'me' }, 'e')];
    expect(rewriteContext(blocks, 'e')).toBe('- paragraph：far');
  });

  it('makes white space one space and uses the caption of an image', () => {
    const blocks = [block('list', { text: '一\n二\t\t三' }, 'a'), block('image', { alt: ' 杯  子 ', src: 's' }, 'b'), block('paragraph', { text: 'me' }, 'c')];
    expect(rewriteContext(blocks, 'c')).toBe('- list：一 二 三\n- image：杯 子');
  });

  it.each([
    ['60 units whole', 'a'.repeat(60), 'a'.repeat(60)],
    ['61 units cut to 60 and an ellipsis', 'a'.repeat(61), `${'a'.repeat(60)}…`],
    ['an astral character across the cut: never half of it', `${'a'.repeat(59)}😀b`, `${'a'.repeat(59)}…`],
    ['an astral character ending at the cut', `${'a'.repeat(58)}😀b`, `${'a'.repeat(58)}😀…`],
  ])('%s', (_, text, shown) => {
    const context = rewriteContext([block('paragraph', { text }, 'a'), block('paragraph', { text: 'me' }, 'b')], 'b');
    expect(context).toBe(`- paragraph：${shown}`);
    expect(context).not.toMatch(/[\ud800-\udbff](?![\udc00-\udfff])/);
  });
});

describe('the block text and the patch', () => {
  it.each<[Block, string, Partial<Block>]>([
    [block('image', { alt: ' 杯子 ', src: '/a.png', text: 'ignored' }), '杯子', { alt: '新图注' }],
    [block('paragraph', { text: '  正文 ' }), '正文', { text: '新图注' }],
    [block('divider'), '', { text: '新图注' }],
  ])('%#', (b, text, patch) => {
    expect(blockRewriteText(b)).toBe(text);
    expect(rewritePatch(b, '新图注')).toEqual(patch);
  });
});

describe('the settings check', () => {
  const ok = { baseUrl: 'http://127.0.0.1:1/v1', apiKey: 'k', model: 'm' };
  it.each([
    [{ ...ok, baseUrl: '  ' }, { ok: false, kind: 'no-model', message: '还没填 AI 端点地址' }],
    [{ ...ok, baseUrl: '', apiKey: '' }, { ok: false, kind: 'no-model', message: '还没填 AI 端点地址' }],
    [{ ...ok, apiKey: '\t' }, { ok: false, kind: 'no-key', message: '还没填 AI 通道 Key。去「AI 通道」面板填一次，之后就能一直用' }],
    [{ ...ok, model: ' ' }, { ok: false, kind: 'no-model', message: '还没填模型名' }],
    [{ ...ok, baseUrl: '///' }, { ok: true }],
    [ok, { ok: true }],
  ])('%j', (config, result) => {
    expect(checkChatSettings(config)).toEqual(result);
  });
});

describe('cleaning the answer', () => {
  it.each([
    ['改写后：新的一句', '新的一句'],
    ['改写后 : 新的一句', '新的一句'],
    ['改写: 新的一句', '新的一句'],
    ['新版本：新的一句', '新的一句'],
    ['结果:新的一句', '新的一句'],
    ['输出： 新的一句', '新的一句'],
    ['改写后的句子', '改写后的句子'],
    ['「新的一句」', '新的一句'],
    ['『新的一句』', '新的一句'],
    ['“新的一句”', '新的一句'],
    ['"新的一句"', '新的一句'],
    ["'新的一句'", '新的一句'],
    ['「」', '「」'],
    ['“「两层」”', '「两层」'],
    ['改写后：“新的一句”', '新的一句'],
    ['前言\n```text\n  正文  \n```\n后记', '正文'],
    ['```\r\n正文\r\n```', '正文'],
    ['说明\n```\n\n```\n还有一句', ''],
    ['a\r\nb\rc', 'a\nb\nc'],
  ])('%j', (answer, cleaned) => {
    expect(cleanRewriteOutput(answer)).toBe(cleaned);
  });
});

describe('fitting to the block', () => {
  it.each<[string, Block, string, string]>([
    ['a heading of three lines becomes one', block('heading', { level: 2 }), '新款\n  保温杯 \n\n500ml', '新款 保温杯 500ml'],
    ['a heading is cut to 48 units', block('heading'), 'a'.repeat(50), 'a'.repeat(48)],
    ['a heading cut never splits a pair', block('heading'), `${'a'.repeat(47)}😀`, 'a'.repeat(47)],
    ['an image caption is cut to 80', block('image', { src: 'x' }), 'b'.repeat(90), 'b'.repeat(80)],
    ['paragraph blank lines shrink to one', block('paragraph'), '一段\n\n\n\n二段\n三行', '一段\n\n二段\n三行'],
    ['a paragraph loses one leading dash', block('paragraph'), '- 一句话', '一句话'],
    ['spaces and tabs become one', block('quote'), '甲  乙\t\t丙', '甲 乙 丙'],
    ['list items stay one per line, markers gone', block('list'), '- 好拿\n* 好洗\n\n1. 好看\n2) 耐用\n• 轻', '好拿\n好洗\n好看\n耐用\n轻'],
    ['only one marker per list line', block('list'), '- - 嵌套', '- 嵌套'],
    ['code keeps its indentation', block('code', { lang: 'py' }), '```python\n\ndef f():\n    return  1\n\n\n\nx = f()\n```', 'def f():\n    return  1\n\n\n\nx = f()'],
    ['code keeps a first-line indent and its dashes', block('code', { lang: 'yaml' }), '\n  - a: 1\n  - b: 2  \n', '  - a: 1\n  - b: 2'],
    ['code under a label keeps the next line indented', block('code'), '输出：\n    indented()', '    indented()'],
    ['an empty first fence is nothing', block('paragraph'), '看这里\n```\n```\n结束', ''],
    ['an empty first fence is nothing for code too', block('code'), '```js\n   \n```', ''],
    ['white space only is nothing', block('heading'), ' \n\t ', ''],
  ])('%s', (_, b, answer, fitted) => {
    expect(fitRewriteToBlock(answer, b)).toBe(fitted);
  });
});
