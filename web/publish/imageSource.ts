// Where the page loads a picture from: a local file (a drive path, a file
// address, an absolute POSIX path, also percent-encoded) through the host's
// asset address; anything else, web and data addresses included, as written.
import { createContext } from 'react';
import { destinationText } from '../blocks';
import { hostAdapter } from '../host/hostAdapter';
import { decodeFileUrl, isLocalPath, localImagePath } from '../writing/localImages';

/** The open document's folder, against which the block editor reads relative picture addresses; null without one. */
export const PictureFolder = createContext<string | null>(null);

/**
 * An image block's picture as the preview finds it: the destination read as
 * the renderer reads it, a local file (a relative address beside the
 * document) through the host's asset address.
 */
export function blockPictureSrc(src: string, folder: string | null, resolve: (path: string) => string = (path) => hostAdapter.resolveAsset(path)): string {
  const address = destinationText(src);
  const path = localImagePath(address, folder);
  return path === null ? address : resolve(path);
}

export function displayImageSrc(src: string, resolve: (path: string) => string = (path) => hostAdapter.resolveAsset(path)): string {
  // A Markdown address may stand in angle brackets (one with spaces must).
  const address = src.length > 1 && src.startsWith('<') && src.endsWith('>') ? src.slice(1, -1) : src;
  const decoded = decodeFileUrl(address);
  if (isLocalPath(decoded)) return resolve(decoded);
  if (isLocalPath(address)) return resolve(address);
  return address;
}
