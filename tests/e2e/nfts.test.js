// The music screen in the real window: the seeded library of the demo account, the encrypter,
// and the player on protected and plain files with spaces and Chinese letters in their paths.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { By } from 'selenium-webdriver';
import { launch } from './lib/app.js';
import { devnet, fresh, importWallet } from './lib/wallet.js';

/** A few seconds of tone as an MP3, made here so no audio file is kept in the repository. */
function makeMp3(path, seconds, freq) {
  const buffers = Math.ceil((seconds * 44100) / 1024);
  execFileSync('gst-launch-1.0', ['-q', 'audiotestsrc', `num-buffers=${buffers}`, `freq=${freq}`, '!', 'audioconvert', '!', 'lamemp3enc', '!', 'filesink', `location=${path}`]);
}

const audio = (app, what) =>
  app.driver.executeScript((w) => {
    const a = document.getElementById('audio-player');
    if (w === 'state') return a && { paused: a.paused, time: a.currentTime, duration: a.duration, src: a.src, error: a.error && a.error.code, ready: a.readyState };
    if (w === 'play') a.play();
    if (w === 'pause') a.pause();
    if (w === 'seek') a.currentTime = 3;
    return null;
  }, what);

/** Types the path and waits until the player plays it past the start. */
async function playAndSeek(app, u, path, what) {
  await u.type('play-path', path);
  assert.equal(await u.text('player-caption'), '当前音轨: ' + path);
  // The player is on this path's file (until the typing settles it still holds the last one).
  const sourcePath = async () => {
    const src = await u.attr('player', 'data-source');
    return src ? decodeURIComponent(new URL(src.replace('talvex-audio:', 'http:')).pathname) : '';
  };
  await app.driver.wait(async () => (await sourcePath()) === path, 15000, what + ' source');
  await app.driver.wait(async () => ['ready', 'failed'].includes(await u.attr('player', 'data-load')), 15000, what + ' loaded');
  assert.equal(await u.attr('player', 'data-load'), 'ready', what + ' fetched');
  // Loaded far enough to play (HAVE_FUTURE_DATA), yet still paused: only the controls start it.
  await app.driver.wait(async () => (await audio(app, 'state')).ready >= 3, 15000, what + ' playable');
  assert.equal((await audio(app, 'state')).paused, true, what + ' must not start by itself');
  assert.equal(await u.attr('player-disc', 'data-playing'), 'false');
  await audio(app, 'play');
  await app.driver.wait(async () => {
    const s = await audio(app, 'state');
    return !s.paused && s.time > 0.3;
  }, 15000, what + ' playing');
  assert.equal(await u.attr('player-disc', 'data-playing'), 'true');
  await audio(app, 'seek');
  await app.driver.wait(async () => (await audio(app, 'state')).time >= 3, 10000, what + ' seek');
  await audio(app, 'pause');
  await app.driver.wait(async () => (await u.attr('player-disc', 'data-playing')) === 'false', 5000, what + ' paused');
}

test('music: seeded library, card message, encrypter, player on .tvx and .mp3', async () => {
  const dir = mkdtempSync(join(tmpdir(), 'talvex nft 音乐 '));
  const mp3 = join(dir, 'plain track.mp3');
  const chineseMp3 = join(dir, '夜色霓虹 demo.mp3');
  const tvx = join(dir, 'protected track.tvx');
  makeMp3(mp3, 6, 440);
  makeMp3(chineseMp3, 6, 660);
  const app = await launch();
  try {
    const u = await importWallet(app, devnet.DEMO_PHRASE);
    await u.recordEntries();
    await u.tab('nfts');
    assert.deepEqual(await u.waitRecorded((e) => e.level === 'info', 'scan entry'), { level: 'info', text: '正在扫描版权音乐 NFT 资产...' });
    await u.el('library-grid');
    const ids = await fresh(async () =>
      Promise.all((await app.driver.findElements(By.css('.nft-card'))).map((c) => c.getAttribute('data-token-id'))),
    );
    assert.deepEqual(ids, ['0', '1', '4', '5'], 'owned ids in order; 2 burned, 3 foreign, 6 revoked');
    assert.equal(await u.text('library-heading'), '已购版权音乐 NFT 库 (4)');
    const card5 = await app.driver.findElement(By.css('.nft-card[data-token-id="5"]'));
    assert.equal(await card5.findElement(By.css('.nft-price')).getText(), '售价: 0 TVX');
    assert.match(await card5.findElement(By.css('.nft-creator')).getText(), /^创作者: 0x[0-9a-fA-F]{6}\.\.\.[0-9a-fA-F]{8}$/);

    // The card button only shows its message box with its own id.
    await card5.findElement(By.css('.nft-load')).click();
    assert.equal(await u.alert(), 'NFT #5 歌曲已关联版权签名。请输入本地该歌曲的加密缓存文件进行播放。');
    assert.equal(await u.value('play-path'), '');
    assert.equal(await u.exists('player'), false);

    // Only one path filled: nothing happens.
    await u.type('encrypt-input', mp3);
    await u.click('encrypt-button');
    await new Promise((r) => setTimeout(r, 500));
    assert.equal(await u.text('encrypt-status'), '');
    assert.equal(existsSync(tvx), false);

    // Encrypt to a .tvx: the container is the plain size plus nonce and tag, and not the plain bytes.
    await u.type('encrypt-output', tvx);
    await u.click('encrypt-button');
    await app.driver.wait(async () => (await u.text('encrypt-status')) === '加密成功！文件已保存至输出路径。', 15000, 'encrypted');
    assert.equal(statSync(tvx).size, statSync(mp3).size + 28);
    assert.equal(readFileSync(tvx).includes(readFileSync(mp3).subarray(0, 64)), false);
    // A status keeps the language it was set in.
    await u.language('en');
    assert.equal(await u.text('encrypt-status'), '加密成功！文件已保存至输出路径。');
    await u.type('encrypt-input', join(dir, 'missing.mp3'));
    await u.click('encrypt-button');
    await app.driver.wait(async () => (await u.text('encrypt-status')).startsWith('Encryption failed: '), 15000, 'failure status');
    await u.language('zh');

    // The player fetches once the typing has paused, not on every keystroke.
    await app.driver.executeScript(() => {
      window.__audioFetches = [];
      const original = window.fetch;
      window.fetch = (input, init) => {
        if (String(input).startsWith('talvex-audio:')) window.__audioFetches.push(String(input));
        return original(input, init);
      };
    });
    await playAndSeek(app, u, tvx, 'protected .tvx');
    const fetches = await app.driver.executeScript(() => window.__audioFetches);
    assert.deepEqual(fetches, ['talvex-audio://localhost' + tvx.split('/').map(encodeURIComponent).join('/')]);
    await playAndSeek(app, u, mp3, 'plain .mp3 with spaces');
    await playAndSeek(app, u, chineseMp3, 'plain .mp3 with Chinese letters');
    await app.screenshot('nfts-zh');
    await app.driver.executeScript(() => document.getElementById('library-heading').scrollIntoView());
    await app.screenshot('nfts-library-zh');

    // A file the host cannot serve does not play and the screen says nothing.
    await u.type('play-path', join(dir, 'nothing here.tvx'));
    await app.driver.wait(async () => (await u.attr('player', 'data-load')) === 'failed', 15000, 'missing file');
    // Emptying the field removes the player.
    await u.type('play-path', '');
    assert.equal(await u.exists('player'), false);

    await u.type('play-path', tvx);
    await u.language('en');
    await u.el('player');
    await app.screenshot('nfts-en');
  } finally {
    await app.stop();
    rmSync(dir, { recursive: true, force: true });
  }
});
