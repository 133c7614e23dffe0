// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { relaunch } from './process';
import { check, type DownloadEvent } from './updater';

type Callback = (payload: unknown) => void;

function fakeBridge(answer: (cmd: string, args: Record<string, unknown>) => unknown) {
  const callbacks = new Map<number, Callback>();
  let next = 1;
  const bridge = {
    calls: [] as [string, Record<string, unknown>][],
    callbacks,
    invoke: vi.fn(async (cmd: string, args: Record<string, unknown>) => {
      bridge.calls.push([cmd, args]);
      return answer(cmd, args);
    }),
    transformCallback: (cb: Callback) => {
      callbacks.set(next, cb);
      return next++;
    },
    unregisterCallback: (id: number) => void callbacks.delete(id),
    convertFileSrc: (p: string) => p,
    metadata: { currentWindow: { label: 'main' }, currentWebview: { windowLabel: 'main', label: 'main' } },
  };
  (window as unknown as { __VELMORA_IPC__: unknown }).__VELMORA_IPC__ = bridge;
  return bridge;
}

afterEach(() => {
  delete (window as unknown as { __VELMORA_IPC__?: unknown }).__VELMORA_IPC__;
});

describe('updater and process modules', () => {
  it('check gives null or an update that installs through its channel', async () => {
    const events: DownloadEvent[] = [];
    const bridge = fakeBridge((cmd, args) => {
      if (cmd === 'plugin:updater|check') {
        return { rid: 3, currentVersion: '2.1.1', version: '2.2.0', date: null, body: '说明', rawJson: { version: '2.2.0' } };
      }
      // The host sends the events on the channel named in onEvent before it answers.
      const id = Number(String(args.onEvent).replace('__CHANNEL__:', ''));
      bridge.callbacks.get(id)?.({ event: 'Started', data: { contentLength: 4 } });
      bridge.callbacks.get(id)?.({ event: 'Progress', data: { chunkLength: 4 } });
      bridge.callbacks.get(id)?.({ event: 'Finished' });
      return null;
    });
    const update = await check();
    expect(bridge.calls[0]).toEqual(['plugin:updater|check', {}]);
    expect(update).toMatchObject({ rid: 3, version: '2.2.0', currentVersion: '2.1.1', body: '说明', date: undefined });

    await update!.downloadAndInstall((e) => events.push(e));
    const [cmd, args] = bridge.calls[1];
    expect(cmd).toBe('plugin:updater|download_and_install');
    expect(args).toEqual({ onEvent: expect.stringMatching(/^__CHANNEL__:\d+$/), rid: 3 });
    expect(events.map((e) => e.event)).toEqual(['Started', 'Progress', 'Finished']);
    expect(bridge.callbacks.size).toBe(0);

    fakeBridge(() => null);
    expect(await check()).toBeNull();
  });

  it('a failed install rejects with the host text and drops its channel', async () => {
    const bridge = fakeBridge((cmd) => {
      if (cmd === 'plugin:updater|check') return { rid: 1, currentVersion: '2.1.1', version: '2.2.0', rawJson: {} };
      throw '更新文件的签名校验失败';
    });
    const update = await check();
    await expect(update!.downloadAndInstall()).rejects.toBe('更新文件的签名校验失败');
    expect(bridge.callbacks.size).toBe(0);
  });

  it('relaunch calls the restart command', async () => {
    const bridge = fakeBridge(() => null);
    await relaunch();
    expect(bridge.calls).toEqual([['plugin:process|restart', {}]]);
  });
});
