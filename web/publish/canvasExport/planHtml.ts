// A plan as a small HTML fragment with its styles written inline, and the
// pictures it needs.
import { escapeHtml } from '../../convert';
import type { ExportPlan } from './plan';

const styles = Object.freeze({
  frame:
    "font-family:-apple-system,BlinkMacSystemFont,'PingFang SC','Microsoft YaHei',sans-serif;font-size:16px;line-height:1.75;color:#1a1a1a",
  title: 'margin:0 0 16px;font-size:18px;font-weight:600;line-height:1.4;color:#111',
  imageBox: 'margin:0 0 16px',
  image: 'display:block;margin:0 auto 16px',
  paragraph: 'margin:0 0 14px',
});

/** Paragraphs end at two or more line breaks in a row; a line of spaces between them does not end one. */
export function splitParagraphs(text: string): string[] {
  return text
    .replace(/\r\n?/g, '\n')
    .split(/\n{2,}/)
    .map((piece) => piece.trim())
    .filter((piece) => piece !== '');
}

export interface PlanHtmlOptions {
  /** The address written for a source; the source itself by default. */
  resolveSrc?: (src: string) => string;
}

export function exportPlanHtml(plan: ExportPlan, options: PlanHtmlOptions = {}): string {
  const resolve = options.resolveSrc ?? ((src: string) => src);
  let body = '';
  const title = plan.title.trim();
  if (title !== '') body += `<h2 style="${styles.title}">${escapeHtml(title)}</h2>`;
  for (const item of plan.items) {
    if (item.kind === 'image') {
      const src = item.src ?? '';
      if (src === '') continue;
      body +=
        `<section style="${styles.imageBox}">` +
        `<img src="${escapeHtml(resolve(src))}" alt="${escapeHtml(item.title)}" style="${styles.image}" />` +
        `</section>`;
    } else {
      for (const paragraph of splitParagraphs(item.text ?? '')) {
        body += `<p style="${styles.paragraph}">${escapeHtml(paragraph).replace(/\n/g, '<br />')}</p>`;
      }
    }
  }
  return `<section style="${styles.frame}">${body}</section>`;
}

/** Each non-empty source once, in the order it first appears. */
export function exportPlanImages(plan: ExportPlan): string[] {
  const seen = new Set<string>();
  for (const item of plan.items) {
    if (item.kind === 'image' && item.src) seen.add(item.src);
  }
  return [...seen];
}
