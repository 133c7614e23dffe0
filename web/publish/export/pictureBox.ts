// Where a picture drawn onto the long image apart from the rest goes, worked
// out from its laid-out box and its computed style the way the engine paints a
// replaced element: the content box (border and padding taken off) clipped by
// the inner curve of its rounded corners, the picture placed in it by its
// object-fit and object-position. Also which styles leave a picture's pixels
// as they are: anything that blends, turns, clips or hides it is drawn by the
// engine instead.

export interface Rect {
  x: number;
  y: number;
  width: number;
  height: number;
}

/** A corner's horizontal and vertical radius. */
export interface Radius {
  x: number;
  y: number;
}

export interface PictureClip {
  rect: Rect;
  /** Top left, top right, bottom right, bottom left. */
  corners: [Radius, Radius, Radius, Radius];
}

/** Sides as top, right, bottom, left, in CSS pixels. */
export type Sides = [number, number, number, number];

export interface PictureBoxStyle {
  border: Sides;
  padding: Sides;
  /** Computed radii (`4px`, `10% 20%`), top left, top right, bottom right, bottom left. */
  radii: [string, string, string, string];
}

const length = /^(-?\d*\.?\d+(?:e[+-]?\d+)?)(px|%)$/i;

// A computed length or percentage; null for anything else (calc, keywords).
function resolve(token: string, whole: number): number | null {
  const m = length.exec(token.trim());
  if (!m) return null;
  const value = Number(m[1]);
  return m[2] === '%' ? (value / 100) * whole : value;
}

function radius(text: string, width: number, height: number): Radius | null {
  const tokens = text.trim().split(/\s+/);
  if (tokens.length === 0 || tokens.length > 2 || tokens[0] === '') return null;
  const x = resolve(tokens[0]!, width);
  const y = resolve(tokens[1] ?? tokens[0]!, height);
  if (x === null || y === null) return null;
  // A corner with either radius at zero is square.
  return x > 0 && y > 0 ? { x, y } : { x: 0, y: 0 };
}

/**
 * The content box and the curve its picture is clipped to, or null when a
 * radius is not a plain length or percentage. Radii that together run longer
 * than a side are scaled down together, as the engine does; the inner curve
 * is the outer one less the border and padding beside it.
 */
export function pictureClip(box: Rect, style: PictureBoxStyle): PictureClip | null {
  const [bt, br, bb, bl] = style.border;
  const [pt, pr, pb, pl] = style.padding;
  const outer: Radius[] = [];
  for (const text of style.radii) {
    const r = radius(text, box.width, box.height);
    if (!r) return null;
    outer.push(r);
  }
  const [tl, tr, brc, blc] = outer as [Radius, Radius, Radius, Radius];
  const room = (side: number, sum: number) => (sum > 0 ? side / sum : 1);
  const fit = Math.min(
    1,
    room(box.width, tl.x + tr.x),
    room(box.width, blc.x + brc.x),
    room(box.height, tl.y + blc.y),
    room(box.height, tr.y + brc.y),
  );
  const top = bt + pt;
  const right = br + pr;
  const bottom = bb + pb;
  const left = bl + pl;
  const inner = (r: Radius, dx: number, dy: number): Radius => {
    const x = Math.max(0, r.x * fit - dx);
    const y = Math.max(0, r.y * fit - dy);
    return x > 0 && y > 0 ? { x, y } : { x: 0, y: 0 };
  };
  return {
    rect: {
      x: box.x + left,
      y: box.y + top,
      width: Math.max(0, box.width - left - right),
      height: Math.max(0, box.height - top - bottom),
    },
    corners: [inner(tl, left, top), inner(tr, right, top), inner(brc, right, bottom), inner(blc, left, bottom)],
  };
}

/**
 * Where the picture of that natural size is drawn inside the content box, or
 * null for a fit or a position this does not follow (the engine then draws it).
 */
export function pictureDestination(content: Rect, natural: { width: number; height: number }, objectFit: string, objectPosition: string): Rect | null {
  if (!(natural.width > 0 && natural.height > 0)) return null;
  const fit = objectFit.trim() || 'fill';
  if (fit === 'fill') return { ...content };
  const contain = Math.min(content.width / natural.width, content.height / natural.height);
  const scales: Record<string, number> = {
    contain,
    cover: Math.max(content.width / natural.width, content.height / natural.height),
    none: 1,
    'scale-down': Math.min(1, contain),
  };
  const scale = scales[fit];
  if (scale === undefined) return null;
  const width = natural.width * scale;
  const height = natural.height * scale;
  const tokens = (objectPosition.trim() || '50% 50%').split(/\s+/);
  if (tokens.length !== 2) return null;
  // A percentage places that point of the picture at that point of the box.
  const offset = (token: string, room: number) => {
    const m = length.exec(token);
    if (!m) return null;
    return m[2] === '%' ? (Number(m[1]) / 100) * room : Number(m[1]);
  };
  const dx = offset(tokens[0]!, content.width - width);
  const dy = offset(tokens[1]!, content.height - height);
  if (dx === null || dy === null) return null;
  return { x: content.x + dx, y: content.y + dy, width, height };
}

/** The computed properties `paintsAsItIs` reads; a missing one counts as its initial value. */
export type PaintStyle = Partial<
  Record<
    | 'opacity'
    | 'transform'
    | 'translate'
    | 'rotate'
    | 'scale'
    | 'filter'
    | 'backdropFilter'
    | 'webkitBackdropFilter'
    | 'clipPath'
    | 'webkitClipPath'
    | 'maskImage'
    | 'webkitMaskImage'
    | 'mixBlendMode'
    | 'overflowX'
    | 'overflowY'
    | 'contain'
    | 'position'
    | 'webkitBoxReflect',
    string
  >
>;

const initial: Readonly<Record<keyof PaintStyle, readonly string[]>> = Object.freeze({
  opacity: ['1'],
  transform: ['none'],
  translate: ['none'],
  rotate: ['none'],
  scale: ['none'],
  filter: ['none'],
  backdropFilter: ['none'],
  webkitBackdropFilter: ['none'],
  clipPath: ['none'],
  webkitClipPath: ['none'],
  maskImage: ['none'],
  webkitMaskImage: ['none'],
  mixBlendMode: ['normal'],
  overflowX: ['visible'],
  overflowY: ['visible'],
  contain: ['none', 'layout', 'size', 'style', 'inline-size'],
  position: ['static', 'relative', 'absolute'],
  webkitBoxReflect: ['none'],
});

/**
 * True when an element with this style (the picture or one of its
 * ancestors) paints what is inside it unchanged: not see-through, turned,
 * filtered, masked, blended, clipped by its own box, reflected, or held to
 * the frame's view.
 */
export function paintsAsItIs(style: PaintStyle): boolean {
  for (const key of Object.keys(initial) as (keyof PaintStyle)[]) {
    const value = style[key];
    if (value === undefined || value === '') continue;
    const allowed = initial[key];
    if (key === 'contain') {
      if (!value.split(/\s+/).every((word) => allowed.includes(word))) return false;
    } else if (key === 'opacity') {
      if (Number(value) !== 1) return false;
    } else if (!allowed.includes(value)) return false;
  }
  return true;
}

/** The picture's own properties: visible, smoothly scaled, turned by its metadata as any picture. */
export type PictureStyle = Partial<Record<'visibility' | 'imageRendering' | 'imageOrientation', string>>;

export function pictureShowsAsItIs(style: PictureStyle): boolean {
  const visibility = style.visibility || 'visible';
  const rendering = style.imageRendering || 'auto';
  const orientation = style.imageOrientation || 'from-image';
  return visibility === 'visible' && (rendering === 'auto' || rendering === 'optimizeQuality') && orientation === 'from-image';
}
