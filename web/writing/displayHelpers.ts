// Small helpers the shell, the preview and the exports share: an image's
// natural width and a local image read into a data URL.
import { hostAdapter } from '../host/hostAdapter';

/** The image's natural width in pixels; 0 when it has none or does not load. */
export function imageNaturalWidth(url: string): Promise<number> {
  return new Promise((resolve) => {
    const image = new Image();
    image.onload = () => resolve(image.naturalWidth || 0);
    image.onerror = () => resolve(0);
    image.src = url;
  });
}

function base64Of(bytes: Uint8Array): string {
  let binary = '';
  const chunk = 0x8000;
  for (let i = 0; i < bytes.length; i += chunk) binary += String.fromCharCode(...bytes.subarray(i, i + chunk));
  return btoa(binary);
}

/**
 * The file as a base64 data URL of the media type it was served with, or
 * none when it cannot be read. Never fails.
 */
export async function readLocalImageAsDataUrl(
  path: string,
  resolve: (path: string) => string = hostAdapter.resolveAsset,
): Promise<string | null> {
  try {
    const response = await fetch(resolve(path));
    if (response.status < 200 || response.status > 299) return null;
    const type = response.headers.get('content-type') ?? '';
    const bytes = new Uint8Array(await response.arrayBuffer());
    return `data:${type};base64,${base64Of(bytes)}`;
  } catch {
    return null;
  }
}
