// The update and process services as the page reaches them in the real window.
export const tests = [
  {
    name: 'update service answers through the main loop; restart relaunches the program',
    async run({ openApp, assert, assertEqual, hostInvoke, windowInfo, productWindowTitle }) {
      const { setTimeout: sleep } = await import('node:timers/promises');
      const { execFileSync } = await import('node:child_process');
      const title = productWindowTitle;
      const windowPid = () => {
        try {
          const out = execFileSync('xdotool', ['search', '--name', 'Vel Velmora v2\\.1\\.1$', 'getwindowpid'], { encoding: 'utf8' });
          return Number(out.trim().split('\n')[0]) || null;
        } catch {
          return null;
        }
      };
      const app = await openApp();
      let pid = null;
      try {
        // Test builds carry no update address (it is a setting of shipped
        // builds), so the service says so instead of reaching out.
        const check = await hostInvoke(app, 'plugin:updater|check');
        assertEqual(check, { ok: false, failure: '未配置更新地址' }, 'check without an endpoint');
        const install = await hostInvoke(app, 'plugin:updater|download_and_install', { onEvent: '__CHANNEL__:1', rid: 1 });
        assertEqual(install, { ok: false, failure: '未配置更新地址' }, 'install without an endpoint');
        pid = windowPid();
        assert(pid, 'the window names its process');
        // The page ends with the call, so the driver may report the call as failed.
        await app
          .execute(() => {
            setTimeout(() => void window.__velmoraBridge.invoke('plugin:process|restart', {}), 0);
          })
          .catch(() => {});
        let gone = false;
        for (let i = 0; i < 50 && !gone; i++) {
          await sleep(100);
          gone = !(await windowInfo(title));
        }
        assert(gone, 'the window closes for the restart');
        let back = null;
        for (let i = 0; i < 100 && !back; i++) {
          await sleep(100);
          back = await windowInfo(title);
        }
        assert(back, 'a window titled "Vel Velmora v2.1.1" is back after the restart');
        assertEqual(windowPid(), pid, 'the same process, started again in place');
      } finally {
        await app.deleteSession().catch(() => {});
        // The driver no longer knows the relaunched program; end it here.
        if (pid && windowPid() === pid) process.kill(pid, 'SIGTERM');
      }
      let left = true;
      for (let i = 0; i < 50 && left; i++) {
        await sleep(100);
        left = Boolean(await windowInfo(title));
      }
      assert(!left, 'no window is left behind');
    },
  },
];
