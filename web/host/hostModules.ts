// The framework's event, window and webview modules are loaded only when a
// desktop feature needs them, so a plain browser never fetches them.
export const loadEventModule = () => import('../../framework/js/event');
export const loadWindowModule = () => import('../../framework/js/window');
export const loadWebviewModule = () => import('../../framework/js/webview');
