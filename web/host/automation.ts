// When a WebDriver session drives the page (navigator.webdriver), the tests
// reach the shell's gateway and storage layer through one frozen object. It
// gives a driven page nothing it could not already do through the bridge.
import {
  deleteSecret,
  hostAdapter,
  readSecret,
  setWindowTitle,
  writeSecret,
  confirmDialog,
  homeDir,
} from './hostAdapter';
import {
  storageGetJson,
  storageGetNumber,
  storageGetString,
  storageRemove,
  storageSetJson,
  storageSetNumber,
  storageSetString,
} from './storage';
import { imageNaturalWidth, readLocalImageAsDataUrl } from '../writing/displayHelpers';
import { mountedEditor } from '../writing/mountedEditor';

declare global {
  interface Window {
    __velmoraAutomation?: unknown;
  }
}

if (typeof window !== 'undefined' && typeof navigator !== 'undefined' && navigator.webdriver === true) {
  Object.defineProperty(window, '__velmoraAutomation', {
    value: Object.freeze({
      hostAdapter,
      setWindowTitle,
      confirmDialog,
      homeDir,
      readSecret,
      writeSecret,
      deleteSecret,
      // The mounted writing editor's handle (text, selection, setSelection), or null.
      editor: mountedEditor,
      readLocalImageAsDataUrl,
      imageNaturalWidth,
      storage: Object.freeze({
        storageGetJson,
        storageSetJson,
        storageGetString,
        storageSetString,
        storageGetNumber,
        storageSetNumber,
        storageRemove,
      }),
    }),
    configurable: false,
    enumerable: false,
    writable: false,
  });
}
