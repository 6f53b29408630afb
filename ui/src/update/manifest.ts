// The update info: what the update window, the header and the settings tab show of the last
// check, built from the host's answer or from the page's own reading of the feed manifest.
import { APP_VERSION, PROFILE } from '../config';
import { compareVersions } from './version';

export interface UpdateInfo {
  updateAvailable: boolean;
  currentVersion: string;
  latestVersion: string;
  releaseDate: string;
  releaseNotes: string[];
  channel: string;
  downloadUrl: string;
  mandatory: boolean;
}

/** What the host's check answers for a newer release; the id names it for the install. */
export interface NativeUpdate {
  id: number;
  version: string;
  currentVersion: string;
  date: string | null;
  /** The notes text; null when the manifest has none. */
  body: string | null;
  /**
   * False when this program cannot replace itself (the system's package manager owns it, or
   * its folder is not writable): the install then goes the browser way to the download page.
   */
  installable?: boolean;
}

export const MANIFEST_URLS: readonly string[] = PROFILE.update.endpoints;
export const MANIFEST_TIMEOUT_MS = 3500;
/** The manifest's platform entry this build reads: the same one as the host's updater. */
export const PLATFORM_KEY = PROFILE.update.platform;

/** The download host: the origin of the first feed endpoint. */
function downloadHost(): string {
  try {
    return new URL(MANIFEST_URLS[0] ?? '').origin;
  } catch {
    return '';
  }
}

export const DEFAULT_DOWNLOAD_PAGE = downloadHost() + '/download/desktop/';

export const FALLBACK_NOTES: readonly string[] = [
  '原生 Gas 币计量单位全端统一更名为 gTVX（gTVX (Gas)），与 ERC-20 主代币 TVX 严格区分',
  '游戏结算全面切换为 TVX ERC-20 代币发放，每笔结算/提币均产生链上收据',
  '钱包中心新增提现收据列表（Web/桌面/移动/TG 全端同步），支持浏览器交易溯源',
  '多节点 RPC 遥测与自动故障转移保持在线',
];

/** The record used when no endpoint answered. */
export function fallbackRelease(): UpdateInfo {
  const latestVersion = APP_VERSION;
  return {
    updateAvailable: compareVersions(latestVersion, APP_VERSION) === 1,
    currentVersion: APP_VERSION,
    latestVersion,
    releaseDate: '2026-09-19',
    releaseNotes: [...FALLBACK_NOTES],
    channel: 'stable',
    downloadUrl: downloadHost() + '/download/desktop/TALVEX_Wallet_Setup_latest.exe',
    mandatory: false,
  };
}

/** Today's date in UTC, YYYY-MM-DD. */
export function todayUtc(now: Date = new Date()): string {
  return now.toISOString().slice(0, 10);
}

const LINE_BREAK = /\r\n|\r|\n/;

/**
 * The info of a release the host's updater found. Its download URL is left empty, except for a
 * program that cannot replace itself: the download page, which the install then opens.
 */
export function infoFromNative(found: NativeUpdate, now?: Date): UpdateInfo {
  return {
    updateAvailable: true,
    currentVersion: APP_VERSION,
    latestVersion: found.version,
    releaseDate: typeof found.date === 'string' && found.date !== '' ? found.date.slice(0, 10) : todayUtc(now),
    releaseNotes:
      typeof found.body === 'string'
        ? found.body
            .split(LINE_BREAK)
            .map((l) => l.trim())
            .filter((l) => l !== '')
        : [...FALLBACK_NOTES],
    channel: 'stable',
    downloadUrl: found.installable === false ? DEFAULT_DOWNLOAD_PAGE : '',
    mandatory: false,
  };
}

/** A non-zero number or a non-empty text counts as true, as does true itself. */
function truthy(value: unknown): boolean {
  if (typeof value === 'boolean') return value;
  if (typeof value === 'number') return value !== 0 && !Number.isNaN(value);
  if (typeof value === 'string') return value !== '';
  return false;
}

function member(object: unknown, key: string): unknown {
  return typeof object === 'object' && object !== null && !Array.isArray(object)
    ? (object as Record<string, unknown>)[key]
    : undefined;
}

/** The info of a manifest the page read itself. */
export function infoFromManifest(manifest: unknown, now?: Date): UpdateInfo {
  const version = member(manifest, 'version');
  const latestVersion = version === undefined || version === null ? APP_VERSION : String(version);
  const pubDate = member(manifest, 'pub_date');
  const notes = member(manifest, 'notes');
  const url = member(member(member(manifest, 'platforms'), PLATFORM_KEY), 'url');
  return {
    updateAvailable: compareVersions(latestVersion, APP_VERSION) === 1,
    currentVersion: APP_VERSION,
    latestVersion,
    releaseDate: typeof pubDate === 'string' && pubDate !== '' ? pubDate.slice(0, 10) : todayUtc(now),
    releaseNotes: Array.isArray(notes)
      ? notes.map((n) => (typeof n === 'string' ? n : JSON.stringify(n)))
      : typeof notes === 'string'
        ? notes.split(LINE_BREAK).filter((l) => l !== '')
        : [...FALLBACK_NOTES],
    channel: 'stable',
    downloadUrl: typeof url === 'string' && url !== '' ? url : DEFAULT_DOWNLOAD_PAGE,
    mandatory: truthy(member(manifest, 'mandatory')),
  };
}
