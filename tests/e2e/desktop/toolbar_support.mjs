// The writing toolbar in the real window: the way a writer reaches an item
// that is off by default, through the customisation panel.

/** Flips the item's box in the customisation panel and closes the panel. */
export async function toggleToolbarItem(app, id) {
  await (await app.$('[data-testid="toolbar"] button[aria-label="自定义工具栏"]')).click();
  const panel = await app.$('[data-testid="toolbar-customizer"]');
  await panel.waitForExist({ timeout: 20000 });
  await (await panel.$(`input[data-item="${id}"]`)).click();
  await (await panel.$('//button[normalize-space()="完成"]')).click();
  await panel.waitForExist({ timeout: 20000, reverse: true });
}

/** The item's toolbar button, switching the item on first when it is off. */
export async function toolbarButton(app, id, label) {
  const selector = `[data-testid="toolbar"] button[aria-label="${label}"]`;
  if (!(await (await app.$(selector)).isExisting())) await toggleToolbarItem(app, id);
  const button = await app.$(selector);
  await button.waitForExist({ timeout: 20000 });
  return button;
}
