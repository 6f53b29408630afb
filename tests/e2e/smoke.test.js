// The real window: the page reaches the host through the bridge and gets its answers.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { launch } from './lib/app.js';

test('the page calls host commands through the real bridge', async () => {
  const app = await launch();
  try {
    const d = app.driver;
    assert.equal(await d.getTitle() !== undefined, true);
    const exists = await app.invoke('check_wallet_exists');
    assert.deepEqual(exists, { ok: false });
    assert.ok(existsSync(join(app.home, '.talvex', 'cache.db')), 'start-up created the cache');

    assert.deepEqual(await app.invoke('get_cached_transactions'), { ok: [] });
    const tx = { tx_hash: '0xab', from_address: '0xF', to_address: '0xT', amount: '1.5 gTVX', timestamp: 1700000000, status: 'Success' };
    assert.deepEqual(await app.invoke('cache_transaction', { tx }), { ok: 'Transaction cached successfully' });
    assert.deepEqual(await app.invoke('get_cached_transactions'), { ok: [tx] });
    // The record reaches the page with its members in the host's order, whatever order the
    // page sent them in (the answer travels as JSON text, parsed in the page).
    const reversed = Object.fromEntries(Object.entries({ ...tx, tx_hash: '0xcd' }).reverse());
    await app.invoke('cache_transaction', { tx: reversed });
    const keys = await d.executeAsyncScript(function (done) {
      window.webkit.messageHandlers.talvex.postMessage(JSON.stringify({ cmd: 'get_cached_transactions', args: {} }))
        .then((text) => done(JSON.parse(text).map((row) => Object.keys(row).join(','))));
    });
    const order = 'tx_hash,from_address,to_address,amount,timestamp,status';
    assert.deepEqual(keys, [order, order]);

    const bad = await app.invoke('cache_transaction', { tx: { ...tx, timestamp: 1.5 } });
    assert.match(bad.err, /`tx`/);
    const unknown = await app.invoke('no_such_command');
    assert.match(unknown.err, /no_such_command/);
  } finally {
    await app.stop();
  }
});

test('the page cannot navigate away from the built-in UI', async () => {
  const app = await launch();
  try {
    const d = app.driver;
    const before = await d.getCurrentUrl();
    assert.equal(before, 'app://localhost/index.html');
    await d.executeScript('window.location.href = "https://example.com/";');
    await new Promise((r) => setTimeout(r, 500));
    assert.equal(await d.getCurrentUrl(), before);
  } finally {
    await app.stop();
  }
});

test('the page runs under a strict content security policy', async () => {
  const app = await launch();
  try {
    const d = app.driver;
    const result = await d.executeAsyncScript(function (done) {
      const violations = [];
      document.addEventListener('securitypolicyviolation', (e) => violations.push(e.violatedDirective));
      // An inline script and a connection to an origin outside the profile are both refused.
      const s = document.createElement('script');
      s.textContent = 'window.__inlineRan = true;';
      document.head.appendChild(s);
      fetch('http://127.0.0.2:9/steal').catch(() => {}).finally(() => {
        setTimeout(() => done({ violations, inlineRan: window.__inlineRan === true }), 200);
      });
    });
    assert.equal(result.inlineRan, false);
    assert.ok(result.violations.some((v) => v.startsWith('script-src')), JSON.stringify(result));
    assert.ok(result.violations.some((v) => v.startsWith('connect-src')), JSON.stringify(result));
  } finally {
    await app.stop();
  }
});

test('the window carries the program icon in four sizes', async () => {
  const app = await launch();
  try {
    const env = { ...process.env, DISPLAY: app.display };
    const tree = execFileSync('xwininfo', ['-root', '-tree'], { env, encoding: 'utf8' });
    const line = tree.split('\n').find((l) => l.includes('"TALVEX Treasury Terminal · Web3 Official Station"'));
    assert.ok(line, 'the main window is on the display');
    const id = line.trim().split(/\s+/)[0];
    const prop = execFileSync('xprop', ['-id', id, '-len', '4000000', '-notype', '_NET_WM_ICON'], { env, encoding: 'utf8', maxBuffer: 64 << 20 });
    // xprop draws each image under a heading "Icon (W x H):".
    const sizes = [...prop.matchAll(/Icon \((\d+) x (\d+)\)/g)].map((m) => `${m[1]}x${m[2]}`);
    assert.deepEqual(sizes.sort(), ['128x128', '256x256', '32x32', '64x64']);
  } finally {
    await app.stop();
  }
});
