// QR codes made on the machine, in byte mode, from the text's UTF-8 bytes.
// The encoder's own byte conversion keeps only the low byte of each UTF-16
// unit, so it is handed one character per UTF-8 byte instead.
import qrcode from 'qrcode-generator';
import { base64ToBytes } from '../export/bytes';
import { utf8ByteLength } from '../utf8';

export { utf8ByteLength };

export type QrEccLevel = 'L' | 'M' | 'Q' | 'H';

export const qrDefaults = Object.freeze({ ecc: 'M' as QrEccLevel, cellSize: 8, margin: 4 });

/** The byte capacity of version 40 at level M, whatever the level asked for. */
export const qrMaxBytes = 2331;

export class QrTooLongError extends Error {
  readonly bytes: number;

  constructor(bytes: number) {
    super(`内容太长（${bytes} 字节，上限约 ${qrMaxBytes}）。请缩短链接或去掉多余参数`);
    this.name = 'QrTooLongError';
    this.bytes = bytes;
  }
}

export const qrEmptyMessage = '二维码内容不能为空';

export interface QrEccRow {
  id: QrEccLevel;
  label: string;
  hint: string;
}

export const qrEccLevels: readonly QrEccRow[] = Object.freeze([
  { id: 'L', label: 'L', hint: '最省空间，抗污损最弱' },
  { id: 'M', label: 'M', hint: '默认，日常够用' },
  { id: 'Q', label: 'Q', hint: '较强，印在小图上建议' },
  { id: 'H', label: 'H', hint: '最强，遮住 30% 还能扫' },
]);

/** One character per UTF-8 byte of the text. */
function utf8ByteString(text: string): string {
  const bytes = new TextEncoder().encode(text);
  let out = '';
  for (let i = 0; i < bytes.length; i += 8192) out += String.fromCharCode(...bytes.subarray(i, i + 8192));
  return out;
}

export type QrCode = ReturnType<typeof qrcode>;

/** The library throws bare strings ("code length overflow. (…)"); they come out as errors with that text. */
export function makeQrCode(text: string, level: QrEccLevel): QrCode {
  try {
    const code = qrcode(0, level);
    code.addData(utf8ByteString(text), 'Byte');
    code.make();
    return code;
  } catch (thrown) {
    throw thrown instanceof Error ? thrown : new Error(String(thrown));
  }
}

function checked(text: string): void {
  if (text === '') throw new Error(qrEmptyMessage);
  const bytes = utf8ByteLength(text);
  if (bytes > qrMaxBytes) throw new QrTooLongError(bytes);
}

/** Rows of modules, true for dark. */
export function qrMatrix(text: string, level: QrEccLevel = qrDefaults.ecc): boolean[][] {
  checked(text);
  const code = makeQrCode(text, level);
  const count = code.getModuleCount();
  return Array.from({ length: count }, (_, row) => Array.from({ length: count }, (_, column) => code.isDark(row, column)));
}

export interface QrImageOptions {
  ecc?: QrEccLevel;
  /** Pixels per module; used when above 0. */
  cellSize?: number;
  /** White pixels around the code (not modules); 0 is kept. */
  margin?: number;
}

/** A GIF: modules × cell + 2 × margin pixels square, black on white. */
export function qrDataUrl(text: string, options: QrImageOptions = {}): string {
  checked(text);
  const cellSize = options.cellSize !== undefined && options.cellSize > 0 ? options.cellSize : qrDefaults.cellSize;
  const margin = options.margin !== undefined ? options.margin : qrDefaults.margin;
  return makeQrCode(text, options.ecc ?? qrDefaults.ecc).createDataURL(cellSize, margin);
}

export function qrDataUrlBytes(url: string): Uint8Array {
  const comma = url.indexOf(',');
  if (comma < 0) throw new Error('二维码数据格式不对');
  return base64ToBytes(url.slice(comma + 1));
}
