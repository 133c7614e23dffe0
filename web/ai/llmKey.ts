// The chat endpoint's key must be in memory before the first render, so that
// every reader of the chat settings sees it. The AI services bring the loader
// that reads it from the credential store; until then there is nothing to
// load and the wait ends at once.
export function loadLlmKey(): Promise<void> {
  return Promise.resolve();
}
