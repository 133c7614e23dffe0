// The update check: a silent look four seconds after start when the last
// successful one is six hours old, a manual one from the about dialog, and the
// install of an offered update with its progress on the status line.
import { useCallback, useEffect, useRef, useState, type MutableRefObject } from 'react';
import { relaunch } from '../../../framework/js/process';
import { check, type DownloadEvent } from '../../../framework/js/updater';
import { isDesktopShell } from '../../host/hostAdapter';
import { appVersion } from '../../shell/product';
import { failureMessage } from '../../shell/status';
import { storageGet, storageKeys, storageSet } from '../../host/storage';

export interface UpdateCheckRecord {
  /** When the check completed, as Date.prototype.toISOString writes it. */
  at: string;
  /** The running version at that time. */
  version?: string;
}

export const updateCheckIntervalMs = 21_600_000;
export const autoCheckDelayMs = 4_000;

export const upToDateText = '已经是最新版本';
export const installedRestartingText = '更新装好了，重启中…';

export function updateFoundText(version: string): string {
  return `发现新版本 v${version}`;
}

export function checkFailedText(message: string): string {
  return `检查更新失败：${message}`;
}

export function installFailedText(message: string): string {
  return `更新失败：${message}`;
}

export function updateBannerText(version: string): string {
  return `发现新版本 v${version}，装完自动重启。`;
}

export function parseUpdateCheckRecord(text: string | null | undefined): UpdateCheckRecord | null {
  if (!text) return null;
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return null;
  }
  if (value === null || typeof value !== 'object' || Array.isArray(value)) return null;
  const { at, version } = value as Record<string, unknown>;
  if (typeof at !== 'string' || !Number.isFinite(Date.parse(at))) return null;
  return typeof version === 'string' ? { at, version } : { at };
}

export interface AutoCheckInput {
  desktop: boolean;
  lastCheckedAt: string | null;
  now?: number;
  intervalMs?: number;
}

export function shouldAutoCheckUpdate({
  desktop,
  lastCheckedAt,
  now = Date.now(),
  intervalMs = updateCheckIntervalMs,
}: AutoCheckInput): boolean {
  if (!desktop) return false;
  const record = parseUpdateCheckRecord(lastCheckedAt);
  if (!record) return true;
  const at = Date.parse(record.at);
  // A record from the future means the clock was set back: it proves nothing.
  if (now <= at) return true;
  return now - at >= intervalMs;
}

export function downloadPercent(done: number, total: number): number | null {
  if (!Number.isFinite(total) || total <= 0) return null;
  return Math.min(100, Math.max(0, Math.round((done / total) * 100)));
}

export function downloadProgressText(version: string, done: number, total: number): string {
  const percent = downloadPercent(done, total);
  const head = `正在下载 v${version}…`;
  return percent === null ? head : `${head} ${percent}%`;
}

/** What the hook keeps of an offered update. */
export interface UpdateHandle {
  version: string;
  downloadAndInstall(onEvent?: (event: DownloadEvent) => void): Promise<void>;
}

export interface UseUpdaterOptions {
  setStatus: (text: string) => void;
  /** Failures the user asked about (a manual check, an install) also raise the alert bar. */
  setAlert?: (text: string) => void;
}

export interface UpdaterState {
  pendingUpdate: string | null;
  setPendingUpdate: (version: string | null) => void;
  updating: boolean;
  pendingUpdateRef: MutableRefObject<UpdateHandle | null>;
  /** The outcome of the last manual check (null while one runs, and before the first). */
  checkNote: string | null;
  checkUpdate: (silent: boolean) => Promise<void>;
  handleCheckUpdate: () => Promise<void>;
  handleInstallUpdate: () => Promise<void>;
}

export function useUpdater({ setStatus, setAlert }: UseUpdaterOptions): UpdaterState {
  const [pendingUpdate, setPendingUpdate] = useState<string | null>(null);
  const [updating, setUpdating] = useState(false);
  const [checkNote, setCheckNote] = useState<string | null>(null);
  const alertRef = useRef(setAlert);
  alertRef.current = setAlert;
  const pendingUpdateRef = useRef<UpdateHandle | null>(null);

  const checkUpdate = useCallback(
    async (silent: boolean) => {
      setUpdating(true);
      if (!silent) setCheckNote(null);
      try {
        const update = await check();
        const record: UpdateCheckRecord = { at: new Date().toISOString(), version: appVersion };
        storageSet(storageKeys.velmoraUpdateCheck, JSON.stringify(record));
        if (!update) {
          if (!silent) {
            setStatus(upToDateText);
            setCheckNote(upToDateText);
          }
          return;
        }
        pendingUpdateRef.current = update;
        setPendingUpdate(update.version);
        setStatus(updateFoundText(update.version));
        if (!silent) setCheckNote(updateFoundText(update.version));
      } catch (err) {
        if (!silent) {
          const text = checkFailedText(failureMessage(err));
          setStatus(text);
          setCheckNote(text);
          alertRef.current?.(text);
        }
      } finally {
        setUpdating(false);
      }
    },
    [setStatus],
  );

  // The timer calls whatever checkUpdate is current when it fires.
  const checkRef = useRef(checkUpdate);
  checkRef.current = checkUpdate;

  useEffect(() => {
    if (!isDesktopShell) return;
    const lastCheckedAt = storageGet(storageKeys.velmoraUpdateCheck);
    if (!shouldAutoCheckUpdate({ desktop: true, lastCheckedAt })) return;
    const timer = setTimeout(() => void checkRef.current(true), autoCheckDelayMs);
    return () => clearTimeout(timer);
  }, []);

  const handleCheckUpdate = useCallback(() => checkUpdate(false), [checkUpdate]);

  const handleInstallUpdate = useCallback(async () => {
    const update = pendingUpdateRef.current;
    if (!update) {
      await checkUpdate(false);
      return;
    }
    const { version } = update;
    setUpdating(true);
    let received = 0;
    let total = 0;
    // Progress that arrives after the call has settled would overwrite its outcome.
    let settled = false;
    setStatus(downloadProgressText(version, 0, 0));
    try {
      await update.downloadAndInstall((event) => {
        if (settled) return;
        if (event.event === 'Started') {
          received = 0;
          total = event.data.contentLength ?? 0;
          setStatus(downloadProgressText(version, 0, total));
        } else if (event.event === 'Progress') {
          received += event.data.chunkLength;
          setStatus(downloadProgressText(version, received, total));
        }
      });
      settled = true;
      pendingUpdateRef.current = null;
      setPendingUpdate(null);
      setStatus(installedRestartingText);
      await relaunch();
    } catch (err) {
      settled = true;
      const text = installFailedText(failureMessage(err));
      setStatus(text);
      alertRef.current?.(text);
    } finally {
      setUpdating(false);
    }
  }, [checkUpdate, setStatus]);

  return {
    pendingUpdate,
    setPendingUpdate,
    updating,
    pendingUpdateRef,
    checkNote,
    checkUpdate,
    handleCheckUpdate,
    handleInstallUpdate,
  };
}
