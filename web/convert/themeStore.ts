import { storageGetString, storageKeys, storageSetString } from '../host/storage';
import { defaultHighlightThemeId, isHighlightThemeId } from './highlightThemes';

/** A stored id that this version does not know reads as the default and is left in place. */
export function loadHighlightThemeId(): string {
  const stored = storageGetString(storageKeys.markdownHighlightTheme, '');
  return isHighlightThemeId(stored) ? stored : defaultHighlightThemeId;
}

/** Unknown ids are ignored; a refused write is reported by the storage layer. */
export function saveHighlightThemeId(id: string): void {
  if (isHighlightThemeId(id)) storageSetString(storageKeys.markdownHighlightTheme, id);
}
