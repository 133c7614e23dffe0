// How long ago the draft was last written, as the status bar says it.

function twoDigits(n: number): string {
  return String(n).padStart(2, '0');
}

/** "—" before the first write; seconds within a minute; then the time of day (24-hour clock). */
export function autosaveAgeText(savedAt: number | null | undefined, now: number = Date.now()): string {
  if (savedAt === null || savedAt === undefined) return '—';
  const age = now - savedAt;
  if (age < 5000) return '刚刚自动保存';
  if (age < 60000) return `${Math.floor(age / 1000)} 秒前自动保存`;
  const at = new Date(savedAt);
  return `${twoDigits(at.getHours())}:${twoDigits(at.getMinutes())}:${twoDigits(at.getSeconds())} 自动保存`;
}
