// What a script in the page, or an odd path typed by the user, can reach in the real window:
// not the wallet's own files, not the user's other files, and nothing that stops the host.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { launch } from './lib/app.js';
import { devnet, importWallet } from './lib/wallet.js';

/** Fetches a talvex-audio path in the page: {status, size} or {failed: message}. */
function fetchInPage(app, path) {
  return app.driver.executeAsyncScript(function (p, done) {
    const url = 'talvex-audio://localhost' + p.split('/').map(encodeURIComponent).join('/');
    fetch(url)
      .then(async (r) => done({ status: r.status, size: (await r.arrayBuffer()).byteLength }))
      .catch((e) => done({ failed: String(e && e.message) }));
  }, path);
}

test('the page cannot fetch the vault, the master key or the user\'s other files', async () => {
  const dir = mkdtempSync(join(tmpdir(), 'talvex-sec-'));
  const song = join(dir, 'tone.mp3');
  execFileSync('gst-launch-1.0', ['-q', 'audiotestsrc', 'num-buffers=20', '!', 'audioconvert', '!', 'lamemp3enc', '!', 'filesink', `location=${song}`]);
  const app = await launch();
  try {
    assert.deepEqual(await app.invoke('create_wallet', { mnemonic: devnet.DEMO_PHRASE, password: 'pw' }), { ok: 'Wallet created successfully' });
    const secrets = [
      join(app.home, '.talvex', 'wallet.json'),
      join(app.home, '.local', 'share', 'talvex-protect', 'master.key'),
      join(app.home, '.talvex', 'cache.db'),
      join(app.home, 'x', '..', '.talvex', 'wallet.json'),
      '/etc/passwd',
      '/etc/machine-id',
    ];
    for (const path of secrets) {
      const got = await fetchInPage(app, path);
      assert.ok(got.failed !== undefined, `${path} was served: ${JSON.stringify(got)}`);
    }
    // The scheme itself works: an audio file is served.
    const ok = await fetchInPage(app, song);
    assert.equal(ok.status, 200);
    assert.ok(ok.size > 0);
  } finally {
    await app.stop();
    rmSync(dir, { recursive: true, force: true });
  }
});

test('a pipe or /dev/zero as the play path fails at once and the window stays responsive', async () => {
  const dir = mkdtempSync(join(tmpdir(), 'talvex-sec-'));
  const pipe = join(dir, 'pipe.mp3');
  execFileSync('mkfifo', [pipe]);
  const app = await launch();
  try {
    const u = await importWallet(app, devnet.DEMO_PHRASE);
    await u.tab('nfts');
    for (const path of [pipe, '/dev/zero', '/dev/urandom']) {
      await u.type('play-path', path);
      await app.driver.wait(async () => (await u.attr('player', 'data-source')).includes(encodeURIComponent(path.split('/').pop())), 15000, path + ' settled');
      await app.driver.wait(async () => (await u.attr('player', 'data-load')) === 'failed', 15000, path + ' answered');
      // The host still answers commands, and the screen still reacts.
      assert.deepEqual(await app.invoke('check_wallet_exists'), { ok: true });
    }
    await u.tab('dashboard');
    await u.tab('nfts');
  } finally {
    await app.stop();
    rmSync(dir, { recursive: true, force: true });
  }
});

test('a message that names its command twice is refused, whatever the second name', async () => {
  const app = await launch();
  try {
    const answer = await app.driver.executeAsyncScript(function (done) {
      window.webkit.messageHandlers.talvex
        .postMessage('{"cmd":"create_wallet","cmd":"process_exit","args":{}}')
        .then((v) => done({ ok: v }), (e) => done({ err: e.message }));
    });
    assert.deepEqual(answer, { err: 'invalid request: duplicate field `cmd`' });
    const exit = await app.invoke('process_exit', [1]);
    assert.match(exit.err, /`code`/);
    // Still running: both were refused before any command ran.
    assert.deepEqual(await app.invoke('check_wallet_exists'), { ok: false });
  } finally {
    await app.stop();
  }
});
