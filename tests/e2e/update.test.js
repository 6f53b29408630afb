// The update check and install in the real window, against the loopback update feed on the
// build's two endpoints (127.0.0.1:18601 and :18602) and the build's devnet feed key.
//
//   TALVEX_HOST_BIN=<build>/talvex-desktop-wallet     the program (copied, never run in place)
//   TALVEX_NEXT_BIN=<other build>/talvex-desktop-wallet  the same program built as 1.5.0 with
//                                                        the same key (the release to install)
// The secret key is <build>/update-key/minisign.key, made when the build was configured.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, execFileSync } from 'node:child_process';
import { copyFileSync, chmodSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { createInterface } from 'node:readline';
import { By, until } from 'selenium-webdriver';
import { hostBin, launch, repoRoot } from './lib/app.js';
import { headerLayout } from './lib/wallet.js';

const DEMO_KEY = 'c23dd65351c6532303007ed9abb57f0a7a2656394cdfaa7e0866e4f51b8a638b';
const FEED = ['http://127.0.0.1:18601', 'http://127.0.0.1:18602'];
const secretKey = join(dirname(hostBin), 'update-key', 'minisign.key');
const publicKey = join(dirname(hostBin), 'update-key', 'minisign.pub');
const nextBin = process.env.TALVEX_NEXT_BIN;
const FALLBACK_NOTES = [
  '原生 Gas 币计量单位全端统一更名为 gTVX（gTVX (Gas)），与 ERC-20 主代币 TVX 严格区分',
  '游戏结算全面切换为 TVX ERC-20 代币发放，每笔结算/提币均产生链上收据',
  '钱包中心新增提现收据列表（Web/桌面/移动/TG 全端同步），支持浏览器交易溯源',
  '多节点 RPC 遥测与自动故障转移保持在线',
];
// Text from the feed that would do harm if it were ever treated as markup or script.
const HOSTILE = '</script><img src=x onerror="window.__pwned=1">"q" \'s\' \\ ${1}';

const work = mkdtempSync(join(tmpdir(), 'talvex-update-e2e-'));
const feedRoot = join(work, 'feed');
mkdirSync(feedRoot);
let feed = null;

async function startFeed() {
  feed = spawn('node', [join(repoRoot, 'devnet/update-feed/server.mjs'), '--ports', '18601,18602', '--root', feedRoot], {
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  await new Promise((res) => createInterface({ input: feed.stdout }).once('line', res));
}
function stopFeed() {
  if (feed) feed.kill('SIGTERM');
  feed = null;
}
const setFeed = (i, state) => fetch(FEED[i] + '/__admin/state', { method: 'POST', body: JSON.stringify({ resetCount: true, ...state }) });
const feedRequests = async (i) => (await (await fetch(FEED[i] + '/__admin/state')).json()).requests;

// A copy of the program in its own folder: an install replaces this copy only.
function programCopy(from = hostBin) {
  const dir = mkdtempSync(join(work, 'program-'));
  const path = join(dir, 'talvex-desktop-wallet');
  copyFileSync(from, path);
  chmodSync(path, 0o755);
  return path;
}

// The system browser of the test HOME: a desktop entry for http and https that writes the URL
// it is asked to open into a file.
function browserRecorder(home) {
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
const openedUrls = (home) => (existsSync(join(home, 'opened-urls')) ? readFileSync(join(home, 'opened-urls'), 'utf8').split('\n').filter(Boolean) : []);

function ui(app) {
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

before(() => {
  assert.ok(existsSync(secretKey), `no feed key at ${secretKey}: configure the build with the devnet profile`);
});
after(() => {
  stopFeed();
  rmSync(work, { recursive: true, force: true });
});

test('both endpoints down: the fallback release, up to date, its four notes and the OK button; settings agree', async () => {
  stopFeed();
  const app = await launch({ binary: programCopy() });
  try {
    const u = ui(app);
    await u.enter();
    await u.english();
    await u.checkFromHeader();
    assert.equal(await u.text('update-current'), 'v1.4.1');
    assert.equal(await u.text('update-target'), 'v1.4.1');
    assert.match(await u.cls('update-target'), /text-emerald/);
    assert.equal(await u.text('update-status'), 'Up-to-Date');
    assert.deepEqual(await u.notes(), FALLBACK_NOTES);
    assert.match(await u.text('update-ok'), /OK \(Up to date\)/);
    assert.equal(await u.exists('update-install'), false);
    assert.equal(await u.entry(), 'Current client is up to date (v1.4.1)');
    await app.screenshot('update-fallback');
    await u.click('update-ok');
    await u.gone('update-window');

    // Settings: the same versions, green, no second button, the two feed hosts.
    await u.click('tab-settings');
    assert.equal(await u.text('settings-current'), 'v1.4.1');
    assert.equal(await u.text('settings-target'), 'v1.4.1');
    assert.match(await u.cls('settings-target'), /text-emerald/);
    assert.equal(await u.exists('settings-open-update'), false);
    assert.equal(await u.text('settings-endpoints'), '127.0.0.1:18601 / 127.0.0.1:18602');
    assert.equal(await u.text('settings-version'), 'v1.4.1 (Official Release)');

    // The vault text (here a private key) shows only once revealed, and is masked again after
    // leaving the tab.
    assert.equal(await u.exists('settings-phrase'), false);
    assert.ok(!(await app.driver.findElement(By.css('[data-tab="settings"]')).getText()).includes(DEMO_KEY));
    await u.click('settings-reveal');
    assert.equal(await u.text('settings-phrase'), DEMO_KEY);
    await u.click('tab-dashboard');
    await u.click('tab-settings');
    await u.el('settings-phrase-masked');
    assert.equal(await u.exists('settings-phrase'), false);

    // The settings check button is the same manual check.
    await u.click('settings-check');
    await u.el('update-window');
    assert.equal(await u.text('update-status'), 'Up-to-Date');
  } finally {
    await app.stop();
  }
});

// A release whose Linux entry has no signature: the host's updater refuses the manifest, the
// page reads it itself; installing takes the browser way and opens the entry's URL.
const UNSIGNED = {
  version: '1.5.0',
  notes: `first line\n\n${HOSTILE}`,
  pub_date: '2030-04-05T06:07:08Z',
  platforms: { 'linux-x86_64': { url: 'https://download.example.com/TALVEX-1.5.0.AppImage' } },
};

for (const [name, firstState, minMs] of [
  ['first endpoint answers 404', { mode: '404' }, 0],
  ['first endpoint stalls past 3500 ms', { mode: 'stall', stallMs: 9000, manifest: UNSIGNED }, 7000],
]) {
  test(`${name}: the second is used; an unsigned 1.5.0 is reported from the page's own reading and installs the browser way`, async () => {
    await startFeed();
    let app;
    try {
      // Nothing to find at start, so the background check has ended before the test's own.
      await setFeed(0, { mode: '404' });
      await setFeed(1, { mode: '404' });
      app = await launch({ binary: programCopy(), prepareHome: browserRecorder });
      const u = ui(app);
      await u.enter();
      await u.english();
      // The settings tab is open when the header's check finds the release.
      await u.click('tab-settings');
      assert.equal(await u.text('settings-target'), 'v1.4.1');
      assert.equal(await u.exists('settings-open-update'), false);
      assert.equal(await u.exists('update-pill'), false);
      await setFeed(0, firstState);
      await setFeed(1, { mode: 'serve', manifest: UNSIGNED });
      const started = Date.now();
      await u.checkFromHeader();
      await app.driver.wait(async () => (await u.text('update-target')) === 'v1.5.0', 30000);
      assert.ok(Date.now() - started >= minMs, `took ${Date.now() - started} ms`);
      // The host's check and the page's reading each went on to the second endpoint.
      const counts = [await feedRequests(0), await feedRequests(1)];
      assert.deepEqual(counts, [2, 2]);
      assert.match(await u.cls('update-target'), /text-neon/);
      assert.equal(await u.text('update-status'), 'Ready');
      assert.deepEqual(await u.notes(), ['first line', HOSTILE]);
      assert.equal(await app.driver.executeScript('return window.__pwned === undefined'), true);
      assert.equal(await u.entry(), 'New release v1.5.0 found and ready');
      assert.equal(await u.text('update-pill'), 'New build v1.5.0');
      // Behind the window the settings tab follows the new info.
      assert.equal(await u.text('settings-target'), 'v1.5.0');
      assert.match(await u.cls('settings-target'), /text-neon/);
      assert.ok(await u.exists('settings-open-update'));

      await u.click('update-install');
      await app.driver.wait(async () => openedUrls(app.home).length > 0, 10000, 'the browser to be asked');
      assert.deepEqual(openedUrls(app.home), ['https://download.example.com/TALVEX-1.5.0.AppImage']);
      assert.equal(await u.entry(), 'Opened the download page. Install, then restart the client');
      assert.equal(await u.exists('update-progress'), false);
      assert.match(await u.text('update-install'), /Install Update/);
      await app.screenshot(`update-browser-way-${firstState.mode}`);

      // At the configured size (1024 x 740) the header keeps title, version and update pill on
      // one line in both languages; the title gives way, the buttons do not.
      await u.click('update-dismiss');
      await u.gone('update-window');
      for (const language of ['en', 'zh']) {
        if (language === 'zh') await u.click('language-button');
        assert.equal(await u.text('update-pill'), language === 'en' ? 'New build v1.5.0' : '发现新版本 v1.5.0');
        assert.deepEqual(await headerLayout(app.driver), { titleLines: 1, pills: 2, oneRow: true, buttonsWhole: true });
        await app.screenshot(`update-found-${language}`);
      }
      await u.click('update-pill');
      await u.el('update-window');
      await new Promise((r) => setTimeout(r, 300)); // past the fade-in
      await app.screenshot('update-window-zh');
    } finally {
      if (app) await app.stop();
      stopFeed();
    }
  });
}

test('a signed newer Linux release: progress to 100, the program replaces itself, restarts and reports 1.5.0', { skip: !nextBin && 'TALVEX_NEXT_BIN not set' }, async () => {
  // The release: the 1.5.0 build, signed with the feed key by the release tooling.
  const artifact = join(feedRoot, 'talvex-1.5.0');
  copyFileSync(nextBin, artifact);
  const out = join(work, 'release');
  execFileSync(join(repoRoot, 'scripts/release-sign.sh'), [
    '--version', '1.5.0', '--key', secretKey, '--pubkey', publicKey, '--out', out,
    '--notes', `signed release\n${HOSTILE}`,
    '--artifact', 'linux-x86_64', artifact, `${FEED[1]}/artifacts/talvex-1.5.0`,
  ], { stdio: 'ignore' });
  const manifest = JSON.parse(readFileSync(join(out, 'api/desktop/latest.json'), 'utf8'));
  manifest.version = 'v1.5.0'; // written with its "v": the host answers the version without it
  const { notes: _notes, ...withoutNotes } = manifest;

  await startFeed();
  let app;
  try {
    await setFeed(0, { mode: '404' });
    await setFeed(1, { mode: 'serve', manifest: withoutNotes });
    const program = programCopy();
    app = await launch({ binary: program, attached: true });
    const u = ui(app);
    await u.enter();
    await u.english();
    await u.checkFromHeader();
    await app.driver.wait(async () => (await u.text('update-target')) === 'v1.5.0', 15000);
    // Found by the host's updater in a manifest without notes: the fallback notes.
    assert.deepEqual(await u.notes(), FALLBACK_NOTES);
    assert.equal(await u.text('update-pill'), 'New build v1.5.0');
    await u.click('update-dismiss');
    await u.gone('update-window');
    // With notes: the host's, trimmed, and no download URL of its own.
    await setFeed(1, { mode: 'serve', manifest });
    await u.checkFromHeader();
    await app.driver.wait(async () => (await u.notes()).length === 2, 15000, 'the release notes');
    assert.deepEqual(await u.notes(), ['signed release', HOSTILE.trim()]);
    assert.equal(await app.driver.executeScript('return window.__pwned === undefined'), true);

    // Watch the progress text, and hold the restart until the test has read it.
    await app.driver.executeScript(`
      window.__seen = [];
      new MutationObserver(() => {
        const e = document.getElementById('update-progress-value');
        if (e && window.__seen[window.__seen.length - 1] !== e.textContent) window.__seen.push(e.textContent);
      }).observe(document.body, { subtree: true, childList: true, characterData: true });
      const channel = window.webkit.messageHandlers.talvex;
      const post = channel.postMessage.bind(channel);
      window.__held = null;
      channel.postMessage = (m) => {
        if (JSON.parse(m).cmd === 'process_restart') {
          return new Promise((res, rej) => { window.__held = () => post(m).then(res, rej); });
        }
        return post(m);
      };`);
    await u.click('update-install');
    await app.driver.wait(async () => app.driver.executeScript('return window.__held !== null'), 60000, 'the restart call');
    const seen = await app.driver.executeScript('return window.__seen');
    assert.equal(seen[0], '1%');
    assert.equal(seen[seen.length - 1], '100%');
    // 1 at the start; then the share of the bytes, which may round to 0 after a first small
    // chunk, and only grows from there.
    const numbers = seen.map((s) => Number.parseInt(s, 10)).slice(1);
    assert.deepEqual(numbers, [...numbers].sort((a, b) => a - b), `progress went back: ${seen}`);
    assert.ok(!numbers.slice(0, -1).includes(100), '100 only at the end');
    // The file at the program's path is already the signed release.
    assert.deepEqual(readFileSync(program), readFileSync(artifact));

    // The session may go with the old program before it answers.
    await app.driver.executeScript('window.__held()').catch(() => {});
    // Same process, new program: attach again and find the new version.
    const driver = await app.reattach();
    const v = ui(app);
    await v.unlock();
    await v.click('tab-settings');
    assert.equal(await v.text('settings-current'), 'v1.5.0');
    assert.equal(await v.text('version-pill'), 'v1.5.0');
    assert.equal((await driver.getTitle()).length > 0, true);
    await app.screenshot('update-restarted');
  } finally {
    if (app) await app.stop();
    stopFeed();
  }
});
