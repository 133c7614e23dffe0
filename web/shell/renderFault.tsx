import { useEffect, useState } from 'react';

export const renderFaultEvent = 'velmora-automation:render-fault';

function driven(): boolean {
  return typeof navigator !== 'undefined' && navigator.webdriver === true;
}

// Lets an automated run prove the recovery screen in the built page: only
// while a WebDriver session drives the page, an event on the window makes
// this component throw while rendering.
export function RenderFaultProbe() {
  const [armed, setArmed] = useState(false);
  useEffect(() => {
    if (!driven()) return;
    const arm = () => setArmed(true);
    window.addEventListener(renderFaultEvent, arm);
    return () => window.removeEventListener(renderFaultEvent, arm);
  }, []);
  if (armed) throw new Error('forced render error');
  return null;
}
