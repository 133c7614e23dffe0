// Whether a value reads back from a stored JSON text, without writing it out.

/**
 * True only when `value` serialises to the same JSON text as `parsed` (a value
 * JSON.parse gave): the same members in the same order, equal leaves. Walked
 * rather than serialising both, which cost two stringifies of megabytes at
 * every start. Anything it cannot vouch for (a member left out of the text, a
 * toJSON) answers false, which only costs a write. The walk stops at the
 * first difference, so it goes no deeper than the normalised value.
 */
export function sameJson(value: unknown, parsed: unknown): boolean {
  if (value === parsed) return true;
  if (typeof value !== 'object' || value === null || typeof parsed !== 'object' || parsed === null) return false;
  if (Array.isArray(value)) {
    if (!Array.isArray(parsed) || value.length !== parsed.length) return false;
    for (let i = 0; i < value.length; i++) if (!sameJson(value[i], parsed[i])) return false;
    return true;
  }
  if (Array.isArray(parsed) || typeof (value as { toJSON?: unknown }).toJSON === 'function') return false;
  const keys = Object.keys(value);
  const parsedKeys = Object.keys(parsed);
  if (keys.length !== parsedKeys.length) return false;
  for (let i = 0; i < keys.length; i++) {
    const key = keys[i];
    if (key !== parsedKeys[i]) return false;
    if (!sameJson((value as Record<string, unknown>)[key], (parsed as Record<string, unknown>)[key])) return false;
  }
  return true;
}
