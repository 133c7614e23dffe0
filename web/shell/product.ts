export const productTitle = 'Vel Velmora';
export const appVersion = '2.1.1';

export function productVersionLabel(version: string = appVersion): string {
  return `${productTitle} v${version}`;
}

export function windowTitle(fileName: string | null | undefined, dirty: boolean, version: string = appVersion): string {
  const name = (fileName ?? '').trim();
  const mark = dirty ? '\u25CF ' : '';
  return name ? `${mark}${name} \u2014 ${productVersionLabel(version)}` : `${mark}${productVersionLabel(version)}`;
}
