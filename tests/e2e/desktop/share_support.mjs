// The link panel in the real window. Its key lives in the session's secret
// store, which every test of a run shares: a test that fills the settings
// first takes away a key an earlier test left, the way a writer would.

/** Waits for the link panel's settings, clearing a stored key when the panel hides them behind it. */
export async function linkSettings(app) {
  const settings = await app.$('[data-testid="link-settings"]');
  const clearKey = await app.$('//button[contains(., "换一个密钥")]');
  await settings.waitUntil(async () => (await settings.isExisting()) || (await clearKey.isExisting()), {
    timeout: 30000,
    timeoutMsg: 'the link panel never showed its settings or its stored key',
  });
  if (!(await settings.isExisting())) {
    await clearKey.click();
    await settings.waitForExist({ timeout: 20000 });
  }
}
