// The update check and the update install: the host's updater first, the page's own reading of
// the feed when the host finds nothing or fails, and the browser when the host cannot install.
import { invoke, onHostEvent } from '../host/invoke';
import { errorMessage } from '../shell/format';
import {
  MANIFEST_TIMEOUT_MS,
  MANIFEST_URLS,
  fallbackRelease,
  infoFromManifest,
  infoFromNative,
  type NativeUpdate,
  type UpdateInfo,
} from './manifest';
import { progressReporter, type DownloadEvent } from './progress';
import { getPendingNative, setPendingNative } from './state';

export const DOWNLOAD_EVENT = 'updater://download';

/** One manifest read: a timer aborts the request unless its headers arrive in time. */
async function readManifest(url: string): Promise<unknown> {
  const abort = new AbortController();
  const timer = setTimeout(() => abort.abort(), MANIFEST_TIMEOUT_MS);
  let response: Response;
  try {
    response = await fetch(url, { headers: { Accept: 'application/json' }, signal: abort.signal, cache: 'no-store' });
  } finally {
    // The body is read without a deadline.
    clearTimeout(timer);
  }
  if (!response.ok) throw new Error(`status ${response.status}`);
  return JSON.parse(await response.text());
}

/** The feed manifest as the page reads it; the fallback release when no endpoint answers. */
export async function readCloudManifest(urls: readonly string[] = MANIFEST_URLS): Promise<UpdateInfo> {
  for (const url of urls) {
    let manifest: unknown;
    try {
      manifest = await readManifest(url);
    } catch {
      continue; // status, timeout, network or JSON failure: the next endpoint, silently
    }
    return infoFromManifest(manifest);
  }
  return fallbackRelease();
}

/** Never fails: every failure ends in the cloud manifest or the fallback release. */
export async function updateCheck(): Promise<UpdateInfo> {
  setPendingNative(null);
  try {
    const found = await invoke<NativeUpdate | null>('updater_check');
    if (found !== null && found !== undefined) {
      setPendingNative(found);
      return infoFromNative(found);
    }
  } catch (e) {
    console.error('Native updater check failed, using cloud manifest:', errorMessage(e));
  }
  return readCloudManifest();
}

/** "browser" when the host has no update to install; "native" once it installed and restarts. */
export async function updateInstall(report: (percent: number) => void): Promise<'native' | 'browser'> {
  const pending = getPendingNative();
  if (pending === null) return 'browser';
  const handle = progressReporter(report);
  const stop = onHostEvent(DOWNLOAD_EVENT, (payload) => {
    const e = payload as DownloadEvent & { id?: number };
    if (e.id === pending.id) handle(e);
  });
  try {
    await invoke('updater_download_and_install', { id: pending.id });
  } finally {
    stop();
  }
  await invoke('process_restart');
  return 'native';
}
