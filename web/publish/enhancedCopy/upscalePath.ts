// Where the pipeline writes the sharper copy: the pipeline folder's "outputs"
// (not the "output" folder its panel lists), named after the source and the
// local time.

/** Slashes only, no empty or "." segments, ".." resolved but never above the prefix. */
export function normalizeFsPath(path: string): string {
  const text = path.replace(/\\/g, '/');
  let prefix = '';
  let rest = text;
  if (/^[A-Za-z]:/.test(text)) {
    prefix = text.slice(0, 2);
    rest = text.slice(2);
  } else if (text.startsWith('//')) {
    prefix = '//';
    rest = text.slice(2);
  } else if (text.startsWith('/')) {
    prefix = '/';
  }
  const taken: string[] = [];
  for (const segment of rest.split('/')) {
    if (segment === '' || segment === '.') continue;
    if (segment === '..') taken.pop();
    else taken.push(segment);
  }
  const joined = taken.join('/');
  if (prefix === '') return joined;
  if (prefix === '/' || prefix === '//') return prefix + joined;
  return prefix + '/' + joined;
}

const unsafeRun = /[\\/:*?"<>|\s]+/g;

/** The source's file name without its last extension, made safe; "image" when nothing is left. */
export function upscaleBaseName(sourcePath: string): string {
  const segments = sourcePath.split(/[\\/]/);
  const name = segments[segments.length - 1] ?? '';
  const base = name
    .replace(/\.[^.]+$/, '')
    .replace(unsafeRun, '-')
    .replace(/^-+|-+$/g, '');
  return base === '' ? 'image' : base;
}

const two = (n: number) => String(n).padStart(2, '0');

/** YYYYMMDD-HHMMSS in local time; the year with all its digits. */
export function localStamp(time: number): string {
  const d = new Date(time);
  return (
    `${d.getFullYear()}${two(d.getMonth() + 1)}${two(d.getDate())}` +
    `-${two(d.getHours())}${two(d.getMinutes())}${two(d.getSeconds())}`
  );
}

export function upscaleOutputPath(pipelineRoot: string, sourcePath: string, time: number): string {
  return `${normalizeFsPath(pipelineRoot)}/outputs/upscale-${upscaleBaseName(sourcePath)}-${localStamp(time)}.png`;
}
