// A local storage that refuses writes beyond a quota counted the way WebKit
// counts it (keys and values, one or two bytes a character), for tests of
// what happens when the store is full.
import { vi } from 'vitest';
import { webkitQuotaBytes, webkitStorageBytes } from '../compactJson';

export { webkitQuotaBytes };

function usedBytes(except: string): number {
  let used = 0;
  for (let i = 0; i < localStorage.length; i++) {
    const key = localStorage.key(i);
    if (key === null || key === except) continue;
    used += webkitStorageBytes(key) + webkitStorageBytes(localStorage.getItem(key) ?? '');
  }
  return used;
}

/** Installs the quota until the returned function is called. */
export function limitStorage(quota = webkitQuotaBytes): () => void {
  const original = Storage.prototype.setItem;
  const spy = vi.spyOn(Storage.prototype, 'setItem').mockImplementation(function (this: Storage, key: string, value: string) {
    if (usedBytes(key) + webkitStorageBytes(key) + webkitStorageBytes(value) > quota) {
      throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
    }
    original.call(this, key, value);
  });
  return () => spy.mockRestore();
}
