// QR images as files: where they last for insertion or placement (beside
// the document, else in the program's data folder: the document or the
// canvas shows them after a restart too), or wherever the user saves one.
import { hostAdapter, type HostAdapter } from '../../host/hostAdapter';
import { qrDataUrl, qrDataUrlBytes, type QrEccLevel } from './qrCode';

export function qrTempFileName(now: number = Date.now()): string {
  return `velmora-qr-${now}.gif`;
}

export function qrSaveFileName(now: number = Date.now()): string {
  return `二维码-${now}.gif`;
}

/** The file's path; null when nothing was made (blank text) or there is no desktop host to write it. */
export async function writeQrFile(
  text: string,
  level: QrEccLevel,
  folder: string | null,
  host: Pick<HostAdapter, 'saveLastingImage'> = hostAdapter,
): Promise<string | null> {
  if (text === '') return null;
  const bytes = qrDataUrlBytes(qrDataUrl(text, { ecc: level }));
  return host.saveLastingImage(bytes, qrTempFileName(), folder);
}
