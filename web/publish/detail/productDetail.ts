// The product detail: one normalised record, its five blocks, its Markdown and
// the page published behind its link.
import { createBlock, pictureDestination, serializeBlocks, type Block } from '../../blocks';
import { escapeHtml } from '../../convert';
import { imageLineAlt, markdownText, normalizeDetailLink, normalizeDetailText, normalizeImageSrc, normalizePrice } from './detailText';

/** Fields in their stored order. */
export interface ProductDetail {
  title: string;
  price: string;
  description: string;
  imageSrc: string;
  imageAlt: string;
  link: string;
}

export const detailTitleLimit = 40;
export const detailCaptionLimit = 40;
export const detailDescriptionLimit = 600;

export const detailDefaults = Object.freeze({
  title: '未命名商品',
  price: '价格待填',
  description: '（还没有描述，点区块直接补）',
});

/** Absent and null are empty; any other value that is not text becomes its text form. */
function fieldText(record: Record<string, unknown>, name: string): string {
  const value = record[name];
  if (value === undefined || value === null) return '';
  return typeof value === 'string' ? value : String(value);
}

export function normalizeProductDetail(raw: unknown): ProductDetail {
  const record: Record<string, unknown> = typeof raw === 'object' && raw !== null ? (raw as Record<string, unknown>) : {};
  const title = normalizeDetailText(fieldText(record, 'title'), detailTitleLimit) || detailDefaults.title;
  return {
    title,
    price: normalizePrice(fieldText(record, 'price')) || detailDefaults.price,
    description: normalizeDetailText(fieldText(record, 'description'), detailDescriptionLimit) || detailDefaults.description,
    imageSrc: normalizeImageSrc(fieldText(record, 'imageSrc')),
    imageAlt: normalizeDetailText(fieldText(record, 'imageAlt'), detailCaptionLimit) || title,
    link: normalizeDetailLink(fieldText(record, 'link')),
  };
}

export const detailLinkLead = '👉 点这里查看详情：';
export const detailLinkPlaceholder = '（链接还没生成，点这块上的「替换」填一条）';

export function detailLinkText(link: string): string {
  const normal = normalizeDetailLink(link);
  return detailLinkLead + (normal === '' ? detailLinkPlaceholder : normal);
}

function paragraph(text: string): Block {
  return { ...createBlock('paragraph'), text };
}

/**
 * Image, level-2 title, price, description, link: fresh blocks without a
 * source. The fields come from a model: each is written for the construct it
 * lands in, so it shows as the text it is and nothing of it becomes markup.
 */
export function productDetailBlocks(raw: unknown): Block[] {
  const detail = normalizeProductDetail(raw);
  return [
    { ...createBlock('image'), src: pictureDestination(detail.imageSrc) ?? '', alt: imageLineAlt(detail.imageAlt) },
    { ...createBlock('heading'), level: 2, text: markdownText(detail.title) },
    paragraph(markdownText(detail.price)),
    paragraph(markdownText(detail.description)),
    paragraph(detailLinkText(detail.link)),
  ];
}

export function productDetailMarkdown(raw: unknown): string {
  return serializeBlocks(productDetailBlocks(raw));
}

const pageStyles = Object.freeze({
  frame:
    "max-width:720px;margin:0 auto;padding:24px;font-family:-apple-system,BlinkMacSystemFont,'PingFang SC','Microsoft YaHei',sans-serif;color:#121217;line-height:1.75",
  title: 'font-size:24px;line-height:1.4;margin:0 0 12px',
  price: 'font-size:20px;font-weight:600;color:#F23C22;margin:0 0 16px',
  imageBox: 'margin:0 0 16px',
  image: 'max-width:100%;height:auto;border-radius:12px',
  description: 'font-size:16px;margin:0',
});

/** The page behind the link; the link itself is not on it. */
export function productDetailHtml(raw: unknown): string {
  const d = normalizeProductDetail(raw);
  const lines = [
    `<div style="${pageStyles.frame}">`,
    `<h1 style="${pageStyles.title}">${escapeHtml(d.title)}</h1>`,
    `<p style="${pageStyles.price}">${escapeHtml(d.price)}</p>`,
  ];
  if (d.imageSrc !== '') {
    lines.push(
      `<p style="${pageStyles.imageBox}"><img src="${escapeHtml(d.imageSrc)}" alt="${escapeHtml(d.imageAlt)}" style="${pageStyles.image}" /></p>`,
    );
  }
  lines.push(`<p style="${pageStyles.description}">${escapeHtml(d.description)}</p>`, '</div>');
  return lines.join('\n');
}
