// What the loader hands to the image panel and where a chosen picture goes.
import type { Block } from '../../blocks';
import { collapseWhiteSpace, cutLine } from './detailText';
import type { ProductDetail } from './productDetail';

export const promptDescriptionLimit = 80;
export const productImageStyle = '，干净背景、主体居中、柔和布光、真实质感、不要文字与水印';

export function productImagePrompt(detail: Pick<ProductDetail, 'title' | 'imageAlt' | 'description'>): string {
  const subject = detail.title.trim() || detail.imageAlt.trim() || '商品主图';
  const description = collapseWhiteSpace(detail.description);
  const d =
    description.length > promptDescriptionLimit ? cutLine(description, promptDescriptionLimit) + '…' : description;
  return '商品图：' + subject + (d === '' ? '' : '。' + d) + productImageStyle;
}

export function firstEmptyImageBlock(blocks: readonly Block[]): Block | undefined {
  return blocks.find((block) => block.type === 'image' && (block.src ?? '').trim() === '');
}
