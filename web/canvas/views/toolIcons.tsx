// The dock's two tool icons: line drawings in the current text colour.

export const toolIconSvgProps = Object.freeze({
  width: 14,
  height: 14,
  viewBox: '0 0 14 14',
  fill: 'none',
  stroke: 'currentColor',
  strokeWidth: 1.3,
  strokeLinecap: 'round' as const,
  strokeLinejoin: 'round' as const,
  'aria-hidden': true,
});

/** An arrow pointer, tip at the upper left. */
export function SelectToolIcon() {
  return (
    <svg {...toolIconSvgProps}>
      <path d="M3 2 L3 11.5 L5.6 9.1 L7.4 12.6 L9 11.8 L7.3 8.4 L10.8 8.2 Z" fill="currentColor" />
    </svg>
  );
}

/** An open hand: three raised fingers, the palm and the thumb. */
export function HandToolIcon() {
  return (
    <svg {...toolIconSvgProps}>
      <path d="M5 7 V3.2 a0.9 0.9 0 0 1 1.8 0 V6.5" />
      <path d="M6.8 6.3 V2.5 a0.9 0.9 0 0 1 1.8 0 V6.5" />
      <path d="M8.6 6.5 V3.4 a0.9 0.9 0 0 1 1.8 0 V8.2 c0 2.4 -1.5 4 -3.7 4 c-1.6 0 -2.6 -0.8 -3.4 -2.1 L2 7.8 a0.9 0.9 0 0 1 1.5 -1 L5 8.4" />
    </svg>
  );
}
