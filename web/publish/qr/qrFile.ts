// QR images as files: into the temporary directory for insertion or
// placement, or wherever the user saves one.
import { hostAdapter, type HostAdapter } from '../../host/hostAdapter';
import { qrDataUrl, qrDataUrlBytes, type QrEccLevel } from './qrCode';

export function qrTempFileName(now: number = Date.now()): string {
  return `velmora-qr-${now}.gif`;
}

export function qrSaveFileName(now: number = Date.now()): string {
  return `二维码-${now}.gif`;
}

/** The file's path; null when nothing was made (blank text) or there is no temporary directory (no desktop host). */
export async function writeQrTempFile(
  text: string,
  level: QrEccLevel,
  host: Pick<HostAdapter, 'saveImageToTemp'> = hostAdapter,
): Promise<string | null> {
  if (text === '') return null;
  const bytes = qrDataUrlBytes(qrDataUrl(text, { ecc: level }));
  return host.saveImageToTemp(bytes, qrTempFileName());
}
