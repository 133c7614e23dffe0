// Reading members of stored JSON.

export type JsonObject = Record<string, unknown>;

/** Objects and arrays (an array is an object without the members asked for). */
export function isObject(value: unknown): value is JsonObject {
  return typeof value === 'object' && value !== null;
}

const hasOwn = Object.prototype.hasOwnProperty;

/** An own member only, so stored keys never reach inherited ones. */
export function member(value: JsonObject, key: string): unknown {
  return hasOwn.call(value, key) ? value[key] : undefined;
}

export function isText(value: unknown): value is string {
  return typeof value === 'string';
}

export function isNonEmptyText(value: unknown): value is string {
  return typeof value === 'string' && value !== '';
}

/** Holds something other than white space. */
export function isFilledText(value: unknown): value is string {
  return typeof value === 'string' && value.trim() !== '';
}
