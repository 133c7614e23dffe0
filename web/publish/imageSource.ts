// Where the page loads a picture from: a local file (a drive path, a file
// address, an absolute POSIX path, also percent-encoded) through the host's
// asset address; anything else, web and data addresses included, as written.
import { hostAdapter } from '../host/hostAdapter';
import { decodeFileUrl, isLocalPath } from '../writing/localImages';

export function displayImageSrc(src: string, resolve: (path: string) => string = (path) => hostAdapter.resolveAsset(path)): string {
  // A Markdown address may stand in angle brackets (one with spaces must).
  const address = src.length > 1 && src.startsWith('<') && src.endsWith('>') ? src.slice(1, -1) : src;
  const decoded = decodeFileUrl(address);
  if (isLocalPath(decoded)) return resolve(decoded);
  if (isLocalPath(address)) return resolve(address);
  return address;
}
