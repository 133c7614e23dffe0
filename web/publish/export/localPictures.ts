// The document's own pictures carried inside what leaves the program. A page
// saved elsewhere, a print frame, an SVG image and a share page can load no
// file of this machine, so every picture the preview shows from a local file
// (an absolute path, a file address, an address relative to the document's
// folder) is read and written into the HTML as a data URL. What cannot be
// read is named, so the writer hears which pictures are missing.
import { attributeText, attributeValue, imageSources, isLocalImageAddress, localImagePath, mapImageSources } from '../../writing/localImages';

export interface InlinedPictures {
  /** The HTML with every readable local picture as a data URL; the others as written. */
  html: string;
  /** Local pictures carried inside the HTML now. */
  inlined: number;
  /** The local pictures that could not be read, by file name, in document order, each once. */
  unreadable: string[];
  /** Pictures on the web: a page keeps them, an image or a print of it cannot. */
  remote: number;
}

/** A data URL of the file, or null when it cannot be read; never fails. */
export type PictureReader = (path: string) => Promise<string | null>;

const webAddress = /^(?:https?:)?\/\//i;

function fileName(path: string): string {
  return path.split(/[\\/]/).pop() || path;
}

/**
 * Reads each distinct local picture once, one after another (a long article
 * with a hundred pictures does not open a hundred reads at once).
 */
export async function inlineLocalPictures(html: string, folder: string | null, read: PictureReader): Promise<InlinedPictures> {
  const replaced = new Map<string, string | null>();
  const unreadable: string[] = [];
  let inlined = 0;
  let remote = 0;
  for (const value of imageSources(html)) {
    const address = attributeText(value);
    if (webAddress.test(address)) {
      remote += 1;
      continue;
    }
    if (!isLocalImageAddress(address)) continue;
    if (!replaced.has(value)) {
      const path = localImagePath(address, folder);
      let data: string | null = null;
      if (path !== null) {
        try {
          data = await read(path);
        } catch {
          data = null;
        }
      }
      replaced.set(value, data === null ? null : attributeValue(data));
      if (data === null) {
        const name = fileName(path ?? address);
        if (!unreadable.includes(name)) unreadable.push(name);
      }
    }
    if (replaced.get(value) !== null) inlined += 1;
  }
  const out = inlined === 0 ? html : mapImageSources(html, (value) => replaced.get(value) ?? null);
  return { html: out, inlined, unreadable, remote };
}

/** "a.png、b.png、c.png 等 5 张": at most three names. */
export function pictureNames(names: readonly string[]): string {
  const shown = names.slice(0, 3).join('、');
  return names.length > 3 ? `${shown} 等 ${names.length} 张` : shown;
}

/** Said after a delivery that left pictures out; empty when it carries all of them. */
export function unreadableNote(names: readonly string[]): string {
  return names.length > 0 ? `（${names.length} 张本地图片读不到，没有带上：${pictureNames(names)}）` : '';
}
