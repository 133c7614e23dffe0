export {
  type Block,
  type BlockSource,
  type DocumentEnds,
  type BlockType,
  type CalloutTone,
  type ColumnRatio,
  type ListMarker,
  blockTypeLabels,
  blockTypes,
  calloutTones,
  cloneBlock,
  columnRatios,
  containerMarker,
  createBlock,
  fenceMarker,
  newBlockId,
  normalizeRatio,
  zeroWidthPlaceholder,
} from './model';
export {
  type ImageLine,
  cutCodeUnits,
  hasHardBreak,
  isBlankBlockText,
  isFenceLine,
  isWhiteSpaceCode,
  lineIndentWidth,
  parseImageLine,
  stripPlaceholders,
  withHardBreaks,
} from './text';
export { blockSignature, unchangedSource } from './sources';
export { parseBlocks, splitColumns, startsBlock } from './parse';
export { destinationText, pictureAddress, pictureAltText, pictureDestination, pictureMarkdown } from './pictureAddress';
export { fenceBreakingLine, serializeBlock, serializeBlocks } from './serialize';
export {
  blockIndex,
  convertBlock,
  countBlockChars,
  duplicateBlock,
  insertBlockAfter,
  moveBlockBy,
  moveBlockTo,
  patchBlock,
  removeBlock,
} from './operations';
export { guardTypedLines, opensConstruct, unguardLines } from './guard';
