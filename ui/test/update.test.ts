// The update client: version order, progress, the manifest's field rules, and reading the feed
// from the loopback feed double (404, stall past the timer, slow body, bad JSON, both down).
import { spawn, type ChildProcess } from 'node:child_process';
import { resolve } from 'node:path';
import { createInterface } from 'node:readline';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { readCloudManifest } from '../src/update/client';
import {
  DEFAULT_DOWNLOAD_PAGE,
  FALLBACK_NOTES,
  fallbackRelease,
  infoFromManifest,
  infoFromNative,
  PLATFORM_KEY,
} from '../src/update/manifest';
import { progressReporter, type DownloadEvent } from '../src/update/progress';
import { compareVersions } from '../src/update/version';

describe('compareVersions', () => {
  it.each([
    ['v1.4.1', '1.4.1.0', 0],
    ['1.4.1', 'v1.4.1', 0],
    ['1.10', '1.9', 1],
    ['1.4.2', '1.4.1', 1],
    ['1.4.1.1', '1.4.1', 1],
    ['1.4', '1.4.1', -1],
    ['1.x.3', '1.0.3', 0], // a part without a number counts as 0
    ['1.4b.1', '1.4.1', 0], // leading digits only
    [' 1.4.1 ', '1.4.1', 0],
    ['1. 5', '1.5', 0], // leading white space of a part
    ['1.-2', '1.0', -1], // a sign is read
    ['', '0.0.0', 0],
    ['2', '1.99.99', 1],
  ] as const)('%j against %j -> %i', (a, b, expected) => {
    expect(compareVersions(a, b)).toBe(expected);
    expect(compareVersions(b, a)).toBe(expected === 0 ? 0 : -expected);
  });
});

describe('install progress', () => {
  const run = (events: DownloadEvent[]) => {
    const seen: number[] = [];
    const handle = progressReporter((p) => seen.push(p));
    events.forEach(handle);
    return seen;
  };
  const chunk = (n: number): DownloadEvent => ({ event: 'Progress', chunkLength: n });
  it.each<[string, DownloadEvent[], number[]]>([
    ['50 of 200 bytes', [{ event: 'Started', contentLength: 200 }, chunk(50)], [1, 25]],
    ['199 of 200 bytes stays below 100', [{ event: 'Started', contentLength: 200 }, chunk(150), chunk(49)], [1, 75, 99]],
    ['a full download', [{ event: 'Started', contentLength: 200 }, chunk(200), { event: 'Finished' }], [1, 99, 100]],
    ['unknown total: 1 until the end', [{ event: 'Started', contentLength: null }, chunk(500), chunk(500), { event: 'Finished' }], [1, 100]],
    ['a chunk without a length adds nothing', [{ event: 'Started', contentLength: 4 }, chunk(1), { event: 'Progress' }, chunk(1)], [1, 25, 25, 50]],
    ['a second start counts from zero', [{ event: 'Started', contentLength: 10 }, chunk(5), { event: 'Started', contentLength: 10 }, chunk(1)], [1, 50, 1, 10]],
  ])('%s', (_, events, expected) => {
    expect(run(events)).toEqual(expected);
  });
});

describe('update info from a manifest the page reads', () => {
  const now = new Date('2031-02-03T23:59:00Z');
  it('takes the fields of a full manifest', () => {
    const info = infoFromManifest(
      {
        version: 'v1.5.0',
        notes: 'first\n\n  second  \r\nthird',
        pub_date: '2030-05-06T07:08:09Z',
        platforms: { [PLATFORM_KEY]: { url: 'https://dl.example/p' }, 'other-x86_64': { url: 'https://dl.example/o' } },
        mandatory: true,
      },
      now,
    );
    expect(info).toEqual({
      updateAvailable: true,
      currentVersion: '1.4.1',
      latestVersion: 'v1.5.0',
      releaseDate: '2030-05-06',
      releaseNotes: ['first', '  second  ', 'third'], // empty lines dropped, lines not trimmed
      channel: 'stable',
      downloadUrl: 'https://dl.example/p',
      mandatory: true,
    });
  });
  it.each<[string, unknown, Partial<ReturnType<typeof infoFromManifest>>]>([
    ['no version: the running one, nothing newer', {}, { latestVersion: '1.4.1', updateAvailable: false }],
    ['v1.4.1 is not newer', { version: 'v1.4.1' }, { updateAvailable: false }],
    ['1.4.1.1 is newer', { version: '1.4.1.1' }, { updateAvailable: true }],
    ['1.4 is older', { version: '1.4' }, { updateAvailable: false }],
    ['notes missing: the fallback notes', { version: '1.5.0' }, { releaseNotes: [...FALLBACK_NOTES] }],
    ['notes neither text nor list: the fallback notes', { notes: 7 }, { releaseNotes: [...FALLBACK_NOTES] }],
    ['notes as a list, as they are', { notes: ['  a', '', 'b'] }, { releaseNotes: ['  a', '', 'b'] }],
    ['no pub_date: today in UTC', {}, { releaseDate: '2031-02-03' }],
    ['no entry for this platform: the download page', { platforms: { 'other-x86_64': { url: 'https://x/' } } }, { downloadUrl: DEFAULT_DOWNLOAD_PAGE }],
    ['mandatory as 1', { mandatory: 1 }, { mandatory: true }],
    ['mandatory as 0', { mandatory: 0 }, { mandatory: false }],
    ['mandatory as a text', { mandatory: 'yes' }, { mandatory: true }],
    ['mandatory as an empty text', { mandatory: '' }, { mandatory: false }],
    ['a JSON value that is no object', null, { latestVersion: '1.4.1', updateAvailable: false }],
  ])('%s', (_, manifest, expected) => {
    expect(infoFromManifest(manifest, now)).toMatchObject(expected);
  });
});

describe('update info from the host updater', () => {
  it('trims note lines, drops empty ones, leaves the download URL empty', () => {
    const info = infoFromNative({ id: 3, version: '1.5.0', currentVersion: '1.4.1', date: '2030-01-02T00:00:00Z', body: ' a \n\n b\r\n' });
    expect(info).toMatchObject({ updateAvailable: true, latestVersion: '1.5.0', releaseDate: '2030-01-02', releaseNotes: ['a', 'b'], downloadUrl: '', mandatory: false });
  });
  it('a release this program cannot install itself: the download page to open', () => {
    const found = { id: 4, version: '1.5.0', currentVersion: '1.4.1', date: null, body: 'x' };
    expect(infoFromNative({ ...found, installable: false }).downloadUrl).toBe(DEFAULT_DOWNLOAD_PAGE);
    expect(infoFromNative({ ...found, installable: true }).downloadUrl).toBe('');
  });
  it('no date: today', () => {
    const info = infoFromNative({ id: 1, version: '1.5.0', currentVersion: '1.4.1', date: null, body: 'x' }, new Date('2030-12-31T23:00:00Z'));
    expect(info.releaseDate).toBe('2030-12-31');
  });
  it('no notes: the fallback notes; an empty notes text: none', () => {
    expect(infoFromNative({ id: 2, version: '1.5.0', currentVersion: '1.4.1', date: null, body: null }).releaseNotes).toEqual([...FALLBACK_NOTES]);
    expect(infoFromNative({ id: 2, version: '1.5.0', currentVersion: '1.4.1', date: null, body: '' }).releaseNotes).toEqual([]);
  });
});

describe('the fallback release', () => {
  it('is the running version with the four notes and its date', () => {
    expect(fallbackRelease()).toMatchObject({
      updateAvailable: false,
      currentVersion: '1.4.1',
      latestVersion: '1.4.1',
      releaseDate: '2026-09-19',
      channel: 'stable',
      mandatory: false,
    });
    expect(fallbackRelease().releaseNotes).toHaveLength(4);
    expect(fallbackRelease().downloadUrl.endsWith('/download/desktop/TALVEX_Wallet_Setup_latest.exe')).toBe(true);
  });
});

describe('reading the feed', () => {
  let feed: ChildProcess;
  let urls: string[] = [];
  let admin: string[] = [];
  const set = (i: number, state: object) =>
    fetch(admin[i], { method: 'POST', body: JSON.stringify({ resetCount: true, ...state }) });
  const requests = async (i: number) => ((await (await fetch(admin[i])).json()) as { requests: number; accept: string }).requests;

  beforeAll(async () => {
    feed = spawn('node', [resolve(__dirname, '../../devnet/update-feed/server.mjs'), '--ports', '0,0'], { stdio: ['ignore', 'pipe', 'inherit'] });
    const line = await new Promise<string>((res) => createInterface({ input: feed.stdout! }).once('line', res));
    const { ports } = JSON.parse(line) as { ports: number[] };
    urls = [`http://127.0.0.1:${ports[0]}/download/desktop/latest.json`, `http://127.0.0.1:${ports[1]}/api/desktop/latest.json`];
    admin = ports.map((p) => `http://127.0.0.1:${p}/__admin/state`);
  });
  afterAll(() => {
    feed.kill('SIGTERM');
  });

  const first = { version: '1.6.0', notes: 'from the first' };
  const second = { version: '1.5.0', notes: 'from the second' };

  it.each<[string, object, number, number]>([
    ['first answers', { mode: 'serve', manifest: first }, 0, 1000],
    ['first 404: second', { mode: '404' }, 1, 1000],
    ['first not JSON: second', { mode: 'serve', body: '<html>' }, 1, 1000],
    ['first stalls past 3500 ms: second', { mode: 'stall', stallMs: 6000, manifest: first }, 1, 5000],
    ['first sends headers at once and the body late: still the first', { mode: 'slow-body', stallMs: 4500, manifest: first }, 0, 6000],
  ])('%s', async (_, state, answering, within) => {
    await set(0, state);
    await set(1, { mode: 'serve', manifest: second });
    const started = Date.now();
    const info = await readCloudManifest(urls);
    const took = Date.now() - started;
    expect(info.latestVersion).toBe(answering === 0 ? '1.6.0' : '1.5.0');
    expect(took).toBeLessThan(within);
    if ('mode' in state && state.mode === 'stall') expect(took).toBeGreaterThanOrEqual(3400);
    expect(await requests(0)).toBe(1);
    expect(await requests(1)).toBe(answering === 1 ? 1 : 0);
    const seen = (await (await fetch(admin[0])).json()) as { accept: string };
    expect(seen.accept).toBe('application/json');
  }, 15_000);

  it('both down: the fallback release', async () => {
    const info = await readCloudManifest(['http://127.0.0.1:9/latest.json', 'http://127.0.0.1:9/other/latest.json']);
    expect(info).toEqual(fallbackRelease());
  });
});
