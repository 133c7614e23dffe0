// What the one-sentence generator asks the chat model, and how it reads the
// answer. Models rarely keep to "only JSON": the reply is searched for one
// object (whole, in a fenced block, or after some prose), its fields are
// looked up under several names, and everything goes through the product
// detail's normalisation, so nothing of the reply reaches the document raw.
import { normalizeProductDetail, type ProductDetail } from '../publish/detail';
import type { ChatMessage } from './llmResult';

export const detailSystemPrompt = [
  '你是电商与活动文案助手。用户会用一句话描述一个商品或活动，你要把它补成一条可直接发推文的详情。',
  '只输出一个 JSON 对象，不要解释、不要 markdown 代码块、不要额外文字。JSON 字段固定为：',
  '{"title":"商品标题","price":"价格","description":"商品描述","image":"","imageAlt":"画面描述"}',
  '规则：',
  '1. title：不超过 20 字，具体、有人话感，不要写成关键词堆砌。',
  '2. price：只写数字加币种（如 59 元、￥129、99 起）。原话里没有价格就写空字符串，不要编。',
  '3. description：60 到 120 字，一段话，不要换行、不要 markdown 标记、不要表情符号堆叠。',
  '4. image：**必须永远是空字符串**。你不掌握任何真实图片地址，编一个出来就是裂图。',
  '5. imageAlt：一句不超过 20 字的画面描述（例如「白瓷马克杯，浅木桌面」），用户据此挑图。',
  '6. 全部用中文；不要输出价格之外的英文说明。',
].join('\n');

export function detailMessages(sentence: string): ChatMessage[] {
  return [
    { role: 'system', content: detailSystemPrompt },
    { role: 'user', content: `一句话描述：${sentence.trim()}` },
  ];
}

export const titleAliases = Object.freeze(['title', 'name', '标题', '名称', '商品名']);
export const priceAliases = Object.freeze(['price', '价格', '售价']);
export const descriptionAliases = Object.freeze(['description', 'desc', 'detail', '描述', '简介', '卖点']);
export const imageAliases = Object.freeze(['image', 'imageUrl', 'img', '图片', '图片地址']);
export const imageAltAliases = Object.freeze(['imageAlt', 'image_alt', 'alt', '画面描述', '图注']);
export const wrapperKeys = Object.freeze(['data', 'product', 'result', 'items']);

export type JsonObject = Record<string, unknown>;

function isPlainObject(value: unknown): value is JsonObject {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/** The text's JSON value when it is an object; null for anything else, a parse error included. */
export function parseJsonObject(text: string): JsonObject | null {
  try {
    const value: unknown = JSON.parse(text);
    return isPlainObject(value) ? value : null;
  } catch {
    return null;
  }
}

// Three backticks, an optional language word, at most one line feed, then
// the shortest run up to the next three backticks (\x60, written so no
// plain-text reader takes it for a template literal).
const fencedBlock = /\x60{3}[A-Za-z]*\n?([\s\S]*?)\x60{3}/;

/** The trimmed body of the first fenced block, or null when there is none. */
export function firstFencedBody(text: string): string | null {
  const match = fencedBlock.exec(text);
  return match ? match[1].trim() : null;
}

/**
 * The text from the "{" at `start` through the "}" that closes it, with
 * braces inside strings (and escaped quotes in them) passed over; null when
 * the text ends first.
 */
export function balancedObjectAt(text: string, start: number): string | null {
  let depth = 0;
  let inString = false;
  let escaped = false;
  for (let i = start; i < text.length; i += 1) {
    const c = text[i];
    if (inString) {
      if (escaped) escaped = false;
      else if (c === '\\') escaped = true;
      else if (c === '"') inString = false;
      continue;
    }
    if (c === '"') inString = true;
    else if (c === '{') depth += 1;
    else if (c === '}') {
      depth -= 1;
      if (depth === 0) return text.slice(start, i + 1);
    }
  }
  return null;
}

export function extractJsonObject(text: string): JsonObject | null {
  const t = text.trim();
  if (t === '') return null;
  const whole = parseJsonObject(t);
  if (whole) return whole;
  // When the reply has a fenced block, only its body is looked at.
  const fenced = firstFencedBody(t);
  const f = fenced ?? t;
  if (f !== t) {
    const body = parseJsonObject(f);
    if (body) return body;
  }
  const open = f.indexOf('{');
  if (open < 0) return null;
  const candidate = balancedObjectAt(f, open);
  return candidate === null ? null : parseJsonObject(candidate);
}

/** The first key's usable value: a text that is not blank (kept untrimmed) or a finite number as decimal text. */
export function pickField(source: JsonObject, keys: readonly string[]): string {
  for (const key of keys) {
    const value = source[key];
    if (typeof value === 'string' && value.trim() !== '') return value;
    if (typeof value === 'number' && Number.isFinite(value)) return String(value);
  }
  return '';
}

export const replyExcerptLimit = 120;

/** The reply on one line, cut to 120 code units with "…" after a cut. */
export function replyExcerpt(reply: string): string {
  const line = reply.replace(/\s+/g, ' ').trim();
  return line.length > replyExcerptLimit ? line.slice(0, replyExcerptLimit) + '…' : line;
}

export const notJsonMessage = 'AI 没按格式回 JSON，没法自动拆块。原话：';
export const noFieldsMessage = 'AI 回的内容里找不到标题和描述。原话：';

export type DetailReplyResult = { ok: true; detail: ProductDetail } | { ok: false; message: string };

export function parseDetailReply(reply: string): DetailReplyResult {
  const found = extractJsonObject(reply);
  if (!found) return { ok: false, message: notJsonMessage + replyExcerpt(reply) };
  // One level only: an array under "items" is not looked into.
  const wrapped = wrapperKeys.map((key) => found[key]).find(isPlainObject);
  const source = wrapped ?? found;
  const title = pickField(source, titleAliases);
  const description = pickField(source, descriptionAliases);
  if (title === '' && description === '') return { ok: false, message: noFieldsMessage + replyExcerpt(reply) };
  return {
    ok: true,
    detail: normalizeProductDetail({
      title,
      price: pickField(source, priceAliases),
      description,
      imageSrc: pickField(source, imageAliases),
      imageAlt: pickField(source, imageAltAliases),
      link: '',
    }),
  };
}
