// The update feed double, the page's update window and the test HOME's browser, shared by the
// update tests of the program in the window (update.test.js) and of the installed package
// (tests/package).
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { createInterface } from 'node:readline';
import { By, until } from 'selenium-webdriver';
import { repoRoot } from './app.js';

export const DEMO_KEY = 'c23dd65351c6532303007ed9abb57f0a7a2656394cdfaa7e0866e4f51b8a638b';
export const FEED = ['http://127.0.0.1:18601', 'http://127.0.0.1:18602'];
// The page's download page: on the first feed endpoint's host.
export const DOWNLOAD_PAGE = FEED[0] + '/download/desktop/';
export const FALLBACK_NOTES = [
  '原生 Gas 币计量单位全端统一更名为 gTVX（gTVX (Gas)），与 ERC-20 主代币 TVX 严格区分',
  '游戏结算全面切换为 TVX ERC-20 代币发放，每笔结算/提币均产生链上收据',
  '钱包中心新增提现收据列表（Web/桌面/移动/TG 全端同步），支持浏览器交易溯源',
  '多节点 RPC 遥测与自动故障转移保持在线',
];
// Text from the feed that would do harm if it were ever treated as markup or script.
export const HOSTILE = '</script><img src=x onerror="window.__pwned=1">"q" \'s\' \\ ${1}';

/** The feed double on the build's two endpoints, serving artifacts from `root`. */
export function updateFeed(root) {
  let server = null;
  const state = async (i) => (await fetch(FEED[i] + '/__admin/state')).json();
  return {
    async start() {
      server = spawn('node', [join(repoRoot, 'devnet/update-feed/server.mjs'), '--ports', '18601,18602', '--root', root], {
        stdio: ['ignore', 'pipe', 'inherit'],
      });
      await new Promise((res) => createInterface({ input: server.stdout }).once('line', res));
    },
    stop() {
      if (server) server.kill('SIGTERM');
      server = null;
    },
    set: (i, s) => fetch(FEED[i] + '/__admin/state', { method: 'POST', body: JSON.stringify({ resetCount: true, ...s }) }),
    requests: async (i) => (await state(i)).requests,
    artifactRequests: async () => (await state(0)).artifactRequests + (await state(1)).artifactRequests,
  };
}

// The system browser of the test HOME: a desktop entry for http and https that writes the URL
// it is asked to open into a file.
export function browserRecorder(home) {
  const apps = join(home, '.local/share/applications');
  mkdirSync(apps, { recursive: true });
  mkdirSync(join(home, '.config'), { recursive: true });
  const log = join(home, 'opened-urls');
  writeFileSync(join(apps, 'talvex-test-browser.desktop'),
    `[Desktop Entry]\nType=Application\nName=Recorder\nExec=/bin/sh -c 'echo "$1" >> ${log}' sh %u\n` +
    'MimeType=x-scheme-handler/http;x-scheme-handler/https;\nNoDisplay=true\n');
  writeFileSync(join(home, '.config/mimeapps.list'),
    '[Default Applications]\nx-scheme-handler/http=talvex-test-browser.desktop\nx-scheme-handler/https=talvex-test-browser.desktop\n');
}
export const openedUrls = (home) => (existsSync(join(home, 'opened-urls')) ? readFileSync(join(home, 'opened-urls'), 'utf8').split('\n').filter(Boolean) : []);

export function ui(app) {
  const el = (id) => app.driver.wait(until.elementLocated(By.id(id)), 15000);
  const retry = async (read) => {
    for (let i = 0; ; i++) {
      try { return await read(); } catch (e) { if (e.name !== 'StaleElementReferenceError' || i === 4) throw e; }
    }
  };
  const self = {
    el,
    text: (id) => retry(async () => (await el(id)).getText()),
    cls: (id) => retry(async () => (await el(id)).getAttribute('class')),
    click: async (id) => (await el(id)).click(),
    exists: async (id) => (await app.driver.findElements(By.id(id))).length > 0,
    gone: (id) => app.driver.wait(async () => !(await self.exists(id)), 15000, `${id} to go`),
    notes: () => retry(async () => Promise.all((await app.driver.findElements(By.css('#update-notes .update-note'))).map((e) => e.getText()))),
    entry: () => self.text('telemetry-text'),
    english: async () => self.click('language-button'),
    // Import the demo key and wait for the main layout.
    enter: async (password = 'pw') => {
      await self.click('import-button');
      await self.click('import-tab-private-key');
      await (await el('import-text')).sendKeys(DEMO_KEY);
      await (await el('import-password')).sendKeys(password);
      await self.click('import-confirm');
      await self.main();
    },
    unlock: async (password = 'pw') => {
      await (await el('unlock-password')).sendKeys(password);
      await self.click('unlock-button');
      await self.main();
    },
    // The main layout, or the message box that kept it away.
    main: async () => {
      await app.driver.wait(async () => {
        try {
          const box = await app.driver.switchTo().alert();
          const text = await box.getText();
          if (text !== '钱包导入成功！') throw new Error('message box: ' + text);
          await box.accept();
        } catch (e) {
          if (e.message.startsWith('message box')) throw e;
        }
        return self.exists('header-address');
      }, 15000, 'the main layout');
    },
    checkFromHeader: async () => {
      await self.click('check-updates');
      await el('update-window');
    },
  };
  return self;
}

/**
 * A program that cannot replace itself, offered a newer release by its feed: the window names
 * the release, says where to get it and offers the download page, which the button opens in
 * the browser; nothing is downloaded and the program file stays as it was.
 */
export async function downloadPageWay({ app, feed, program, version }) {
  const before = readFileSync(program);
  const u = ui(app);
  await u.enter();
  await u.english();
  await u.checkFromHeader();
  await app.driver.wait(async () => (await u.text('update-target')) === `v${version}`, 30000);
  assert.equal(await u.text('update-status'), 'Ready');
  assert.equal(await u.text('update-pill'), `New build v${version}`);
  assert.match(await u.text('update-elsewhere'), /cannot update itself here: get the new release from the download page/);
  assert.match(await u.text('update-install'), /^Open Download Page$/);
  await app.driver.executeScript(`
    window.__entries = [];
    new MutationObserver(() => {
      const e = document.getElementById('telemetry-text');
      if (e && window.__entries[window.__entries.length - 1] !== e.textContent) window.__entries.push(e.textContent);
    }).observe(document.body, { subtree: true, childList: true, characterData: true });`);
  await u.click('update-install');
  await app.driver.wait(async () => openedUrls(app.home).length > 0, 10000, 'the browser to be asked');
  assert.deepEqual(openedUrls(app.home), [DOWNLOAD_PAGE]);
  assert.equal(await u.entry(), 'Opened the download page. Install, then restart the client');
  // Nothing claimed to fetch anything, and nothing was fetched.
  assert.deepEqual(await app.driver.executeScript('return window.__entries'), ['Opened the download page. Install, then restart the client']);
  assert.equal(await u.exists('update-progress'), false);
  assert.equal(await feed.artifactRequests(), 0);
  assert.deepEqual(readFileSync(program), before);
  return u;
}
