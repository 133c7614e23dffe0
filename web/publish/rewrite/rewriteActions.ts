// The fixed rewrite actions of one block, and the limits every rewrite runs
// under. The texts go to the model as they stand.
import type { BlockType } from '../../blocks';

export interface RewriteAction {
  key: string;
  /** The button's text. */
  label: string;
  /** The button's tooltip. */
  hint: string;
  types: readonly BlockType[];
  /** Put into the prompt as the request. */
  instruction: string;
}

export const rewriteActions: readonly RewriteAction[] = Object.freeze([
  {
    key: 'polish',
    label: '润色通顺',
    hint: '去掉机器味，句子更顺，意思不变',
    types: ['heading', 'paragraph', 'quote', 'list', 'callout', 'code'],
    instruction: '把这段文字润色得自然通顺、去掉 AI 腔（少用「不仅…而且」「赋能」「打造」这类词），保持原意、信息量与原语言不变。',
  },
  {
    key: 'shorter',
    label: '写短一点',
    hint: '压到原来的六七成，关键信息不丢',
    types: ['heading', 'paragraph', 'quote', 'list', 'callout'],
    instruction: '在不丢关键信息的前提下压缩到原文的六七成长度，删掉重复与铺垫，别删具体数字与卖点。',
  },
  {
    key: 'longer',
    label: '展开细节',
    hint: '补具体可感知的细节，别注水',
    types: ['paragraph', 'quote', 'list', 'callout'],
    instruction: '把这段展开：补一到两句具体、可感知的细节（材质、尺寸、使用时的感受），不要空泛形容词，不要编造没给过的参数。',
  },
  {
    key: 'sellpoints',
    label: '提炼卖点',
    hint: '按电商口吻，2–3 条可感知的好处',
    types: ['paragraph', 'list'],
    instruction: '按电商详情页口吻提炼这段里的卖点：给 2–3 条，每条一个具体好处（用得上、摸得到、看得见），别写成「品质优良」这种空话。',
  },
  {
    key: 'headline',
    label: '改标题',
    hint: '不超过 18 字，具体、不夸张',
    types: ['heading'],
    instruction: '重写这个标题：不超过 18 个字，具体（写清是什么东西、什么规格），不要夸张词与感叹号，不要书名号与引号。',
  },
  {
    key: 'scene',
    label: '加使用场景',
    hint: '补一句谁在什么时候用它',
    types: ['paragraph'],
    instruction: '在原意不变的前提下补一句使用场景（谁、在什么场合、怎么用），一句话说完，不要罗列。',
  },
  {
    key: 'caption',
    label: '重写图注',
    hint: '给这张图换一句 alt（平台看不到图时显示这句）',
    types: ['image'],
    instruction: '给这张商品图写一句图注（alt）：说清画面里有什么、什么风格，不超过 30 字，不要「图片」「配图」字样，不要标点堆叠。',
  },
] satisfies RewriteAction[]);

/** The longest result kept, in UTF-16 code units; types not named have no limit. */
export const rewriteLengthLimits: Readonly<Partial<Record<BlockType, number>>> = Object.freeze({ heading: 48, image: 80 });

/** One rewrite request's time limit: half the chat client's default. */
export const rewriteTimeoutMs = 60_000;

export const rewriteSystemPrompt = [
  '【区块改写】你是电商推文的文字编辑，只改用户指定的那一块。',
  '硬规则：',
  '1. 只输出改写后的正文本身，不要解释、不要前后缀、不要用引号或代码块包起来；',
  '2. 不要输出「改写后：」这类标签，也不要重复原文；',
  '3. 保持原语言（中文就还是中文）、保持原有的事实与数字，不许编造参数；',
  '4. 只写一段连续的文字，不要分点加标题（除非原文本身就是列表）；',
  '5. 拿不准就不要加内容，宁可接近原文。',
].join('');

export function rewriteActionsFor(type: BlockType): RewriteAction[] {
  return rewriteActions.filter((action) => action.types.includes(type));
}

export function findRewriteAction(key: string): RewriteAction | undefined {
  return rewriteActions.find((action) => action.key === key);
}
