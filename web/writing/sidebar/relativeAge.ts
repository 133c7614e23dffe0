// How long ago a file was opened, as the recent list shows it. Worked out
// when the list is drawn; nothing ticks.
export function relativeAge(time: number, now: number = Date.now()): string {
  const d = now - time;
  if (d < 60_000) return '刚刚';
  if (d < 3_600_000) return `${Math.floor(d / 60_000)} 分钟前`;
  if (d < 86_400_000) return `${Math.floor(d / 3_600_000)} 小时前`;
  const date = new Date(time);
  return `${date.getFullYear()}/${date.getMonth() + 1}/${date.getDate()}`;
}
