// What one rewrite sends: the block's own text, its neighbours as context,
// the action's request and the user's extra wish, as one system and one user
// message; and the check of the chat settings made before anything is sent.
import { cutCodeUnits, type Block } from '../../blocks';
import type { ChatMessage, LlmConfig, LlmFailureKind } from '../../ai';
import { findRewriteAction, rewriteSystemPrompt } from './rewriteActions';

/** Neighbours on each side that the context names. */
const contextReach = 6;
/** The longest neighbour text sent whole, in UTF-16 code units. */
const contextCut = 60;

/** The text a rewrite works on: an image's caption, else the block's text; trimmed. */
export function blockRewriteText(block: Block): string {
  return ((block.type === 'image' ? block.alt : block.text) ?? '').trim();
}

/** One line per neighbour within six places: "- type：text", blank neighbours left out. */
export function rewriteContext(blocks: readonly Block[], blockId: string): string {
  const at = blocks.findIndex((block) => block.id === blockId);
  if (at < 0) return '';
  const lines: string[] = [];
  const from = Math.max(0, at - contextReach);
  const to = Math.min(blocks.length - 1, at + contextReach);
  for (let k = from; k <= to; k++) {
    if (k === at) continue;
    const text = blockRewriteText(blocks[k]).replace(/\s+/g, ' ');
    if (text === '') continue;
    const shown = text.length > contextCut ? `${cutCodeUnits(text, contextCut)}…` : text;
    lines.push(`- ${blocks[k].type}：${shown}`);
  }
  return lines.join('\n');
}

export interface RewritePromptInput {
  blocks: readonly Block[];
  blockId: string;
  /** An action's key. */
  action: string;
  extra: string;
}

export interface RewritePrompt {
  system: string;
  /** Empty when the block or the action is unknown. */
  user: string;
  /** The two messages to send; empty when the block or the action is unknown. */
  messages: ChatMessage[];
}

export function buildRewritePrompt({ blocks, blockId, action, extra }: RewritePromptInput): RewritePrompt {
  const block = blocks.find((b) => b.id === blockId);
  const chosen = findRewriteAction(action);
  if (!block || !chosen) return { system: rewriteSystemPrompt, user: '', messages: [] };
  const context = rewriteContext(blocks, blockId);
  const parts = [
    `这一块的类型：${block.type}`,
    context === '' ? '（这篇没有别的区块）' : `这篇其他区块（仅供参考上下文，不要改写它们）：\n${context}`,
    `要改的这一块原文：\n${blockRewriteText(block)}`,
    `改写要求：${chosen.instruction}`,
  ];
  if (extra.trim() !== '') parts.push(`用户额外要求：${extra.trim()}`);
  parts.push('现在只输出改写后的这一块正文。');
  const user = parts.join('\n\n');
  return {
    system: rewriteSystemPrompt,
    user,
    messages: [
      { role: 'system', content: rewriteSystemPrompt },
      { role: 'user', content: user },
    ],
  };
}

export type ChatSettingsCheck = { ok: true } | { ok: false; kind: LlmFailureKind; message: string };

/** The rewrite's own words for settings that are missing; the chat client checks the rest. */
export function checkChatSettings(config: Pick<LlmConfig, 'baseUrl' | 'apiKey' | 'model'>): ChatSettingsCheck {
  if (config.baseUrl.trim() === '') return { ok: false, kind: 'no-model', message: '还没填 AI 端点地址' };
  if (config.apiKey.trim() === '') return { ok: false, kind: 'no-key', message: '还没填 AI 通道 Key。去「AI 通道」面板填一次，之后就能一直用' };
  if (config.model.trim() === '') return { ok: false, kind: 'no-model', message: '还没填模型名' };
  return { ok: true };
}
