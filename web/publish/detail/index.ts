export {
  collapseWhiteSpace,
  markdownConstructStart,
  normalizeDetailLink,
  normalizeDetailText,
  normalizeImageSrc,
  normalizePrice,
  priceLimit,
  textOrEmpty,
} from './detailText';
export {
  type ProductDetail,
  detailDefaults,
  detailLinkText,
  normalizeProductDetail,
  productDetailBlocks,
  productDetailHtml,
  productDetailMarkdown,
} from './productDetail';
export {
  type DetailHistoryChange,
  type DetailHistoryEntry,
  addDetailHistory,
  maxDetailHistory,
  nextDetailId,
  normalizeDetailHistory,
  relativeAgeText,
  storedDetailHistory,
} from './detailHistory';
export { firstEmptyImageBlock, productImagePrompt } from './productImage';
export {
  type ProductDetailLoader,
  type ProductDetailLoaderInput,
  detailMessages,
  loadedStatus,
  useProductDetailLoader,
} from './useProductDetailLoader';
