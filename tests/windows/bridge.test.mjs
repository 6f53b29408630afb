// talvex-bridge.exe end to end under Wine: the vault through DPAPI (create, unlock, a Chinese
// password, the legacy upgrade), the history order, encrypt_audio with a Chinese file name and
// the talvex-audio scheme with drive-letter paths, all through the dispatcher the window uses.
//   TALVEX_WIN_BUILD=build-windows node --test tests/windows/
// (scripts/test-windows.sh sets up the Wine prefix and its server first.)
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync, execFileSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

const build = path.resolve(process.env.TALVEX_WIN_BUILD ?? 'build-windows');
const bridgeExe = path.join(build, 'talvex-bridge.exe');
const wine = process.env.WINE ?? '/usr/lib/wine/wine64';

// A scratch profile folder on the Unix side, named to Windows through the Z: drive.
function scratchProfile() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'talvex-wine-'));
  return { unix: dir, windows: windowsPath(dir) };
}

function windowsPath(unixPath) {
  return execFileSync('winepath', ['-w', unixPath], { encoding: 'utf8' }).trim();
}

// One driver run: request lines in, { answers, other } out (other = diagnostic lines).
function bridge(profile, requests) {
  const input = requests.map((r) => JSON.stringify(r)).join('\n') + '\n';
  const r = spawnSync(wine, [bridgeExe], {
    input,
    encoding: 'utf8',
    env: { ...process.env, TALVEX_TEST_PROFILE: profile.windows },
    timeout: 120_000,
  });
  assert.equal(r.status, 0, `bridge exited ${r.status}: ${r.stderr}`);
  const answers = [];
  const other = [];
  // The Windows driver writes CRLF line ends.
  for (const line of r.stdout.split(/\r?\n/)) {
    if (line.startsWith('{')) answers.push(JSON.parse(line));
    else if (line !== '') other.push(line);
  }
  return { answers, other };
}

const cmd = (name, args = {}) => ({ cmd: name, args });
const phrase = 'expire fever female blur hole mistake nose chair curious brush father beach';
const chinesePassword = '密码：张三的钱包🔐';

test('create and unlock through DPAPI, with a Chinese password too', () => {
  const profile = scratchProfile();
  const { answers } = bridge(profile, [
    cmd('check_wallet_exists'),
    cmd('create_wallet', { mnemonic: phrase, password: chinesePassword }),
    cmd('check_wallet_exists'),
    cmd('unlock_wallet', { password: chinesePassword }),
    cmd('unlock_wallet', { password: '密码' }),
  ]);
  assert.deepEqual(answers, [
    { ok: false },
    { ok: 'Wallet created successfully' },
    { ok: true },
    { ok: phrase },
    { err: 'Incorrect password or corrupted file' },
  ]);
  const vault = fs.readFileSync(path.join(profile.unix, '.talvex', 'wallet.json'));
  assert.notEqual(vault[0], 0x7b, 'the vault is a DPAPI blob, not the plain record');
  assert.equal(vault.includes(Buffer.from('ciphertext')), false);
  // Another run (another process) opens it again.
  assert.deepEqual(bridge(profile, [cmd('unlock_wallet', { password: chinesePassword })]).answers,
    [{ ok: phrase }]);
});

// The record earlier versions wrote as the plain file: scrypt N=16384 r=8 p=1, AES-256-GCM.
function legacyRecord(text, password) {
  const salt = crypto.randomBytes(16);
  const nonce = crypto.randomBytes(12);
  const key = crypto.scryptSync(Buffer.from(password, 'utf8'), salt, 32,
    { N: 16384, r: 8, p: 1, maxmem: 64 << 20 });
  const c = crypto.createCipheriv('aes-256-gcm', key, nonce);
  const body = Buffer.concat([c.update(text, 'utf8'), c.final(), c.getAuthTag()]);
  return JSON.stringify({ ciphertext: body.toString('hex'), nonce: nonce.toString('hex'),
    salt: salt.toString('hex') }, null, 2);
}

test('a legacy plain keystore is upgraded to DPAPI before the password check', () => {
  for (const password of ['right', 'wrong']) {
    const profile = scratchProfile();
    fs.mkdirSync(path.join(profile.unix, '.talvex'));
    const file = path.join(profile.unix, '.talvex', 'wallet.json');
    fs.writeFileSync(file, legacyRecord(phrase, 'right'));
    const first = bridge(profile, [cmd('unlock_wallet', { password })]);
    const want = password === 'right' ? { ok: phrase }
      : { err: 'Incorrect password or corrupted file' };
    assert.deepEqual(first.answers, [want]);
    assert.deepEqual(first.other,
      ['Migration: Detected old plain JSON keystore. Upgrading and encrypting with Windows DPAPI...']);
    const upgraded = fs.readFileSync(file);
    assert.notEqual(upgraded[0], 0x7b);
    const again = bridge(profile, [cmd('unlock_wallet', { password })]);
    assert.deepEqual(again.answers, [want]);
    assert.deepEqual(again.other, []);
    assert.deepEqual(fs.readFileSync(file), upgraded, 'the protected vault is not rewritten');
    const left = fs.readdirSync(path.join(profile.unix, '.talvex')).filter((n) => n.includes('.tmp-'));
    assert.deepEqual(left, [], 'no temporary is left beside the vault');
  }
});

test('the history lists the newest first, across runs', () => {
  const profile = scratchProfile();
  const tx = (h, t) => ({ tx_hash: h, from_address: '0xFrom', to_address: '0x收款人',
    amount: '1.5 gTVX', timestamp: t, status: 'Success' });
  const first = bridge(profile, [
    cmd('cache_transaction', { tx: tx('0xaa', 100) }),
    cmd('cache_transaction', { tx: tx('0xbb', 300) }),
    cmd('cache_transaction', { tx: tx('0xcc', 200) }),
  ]);
  assert.deepEqual(first.answers, Array(3).fill({ ok: 'Transaction cached successfully' }));
  const { answers } = bridge(profile, [cmd('get_cached_transactions')]);
  assert.deepEqual(answers[0].ok.map((t) => [t.tx_hash, t.timestamp]),
    [['0xbb', 300], ['0xcc', 200], ['0xaa', 100]]);
  assert.equal(answers[0].ok[0].to_address, '0x收款人');
  assert.ok(fs.statSync(path.join(profile.unix, '.talvex', 'cache.db')).size > 0);
});

test('a data folder that cannot be created answers the Windows text', () => {
  const profile = scratchProfile();
  fs.writeFileSync(path.join(profile.unix, 'blocker'), 'file');
  const blocked = { unix: path.join(profile.unix, 'blocker', 'inner'),
    windows: profile.windows + '\\blocker\\inner' };
  const r = spawnSync(wine, [bridgeExe], {
    input: '', encoding: 'utf8', env: { ...process.env, TALVEX_TEST_PROFILE: blocked.windows },
  });
  // The driver's first start-up step fails like the window's would: the fatal message with
  // the OS text, which must be a Windows code with its Windows text (3: path not found, 267:
  // not a folder), never an errno read as one (20 would read "Bad unit.").
  assert.equal(r.status, 1);
  const m = /^error while running the application: unexpected error: (.+) \(os error (\d+)\)$/
    .exec(r.stderr.trim());
  assert.ok(m, r.stderr);
  assert.ok(['3', '5', '267'].includes(m[2]), r.stderr);
  assert.doesNotMatch(m[1], /Bad unit/);
  assert.equal(fs.existsSync(blocked.unix), false);
});

test('encrypt_audio with a Chinese file name and the talvex-audio scheme with drive letters', () => {
  const profile = scratchProfile();
  const music = path.join(profile.unix, '音乐');
  fs.mkdirSync(music);
  const song = crypto.randomBytes(50_000);
  song.write('ID3', 0);
  const input = path.join(music, '我的歌.mp3');
  fs.writeFileSync(input, song);
  const winInput = windowsPath(input);
  const winOutput = winInput.replace(/\.mp3$/, '.tvx');
  assert.match(winInput, /^[A-Z]:\\/, 'a drive-letter path');
  const key = '0x' + 'ab'.repeat(32);
  // The player's URL: backslashes to "/", a "/" before the drive letter, segments escaped.
  const url = (p) => 'talvex-audio://localhost/' +
    p.replaceAll('\\', '/').split('/').map(encodeURIComponent).join('/');
  const { answers, other } = bridge(profile, [
    cmd('encrypt_audio', { inputPath: winInput, outputPath: winOutput }),
    cmd('set_active_key', { key }),
    cmd('encrypt_audio', { inputPath: winInput, outputPath: winOutput }),
    { scheme: 'talvex-audio', uri: url(winOutput) },
    { scheme: 'talvex-audio', uri: url(winInput) },
    // Unescaped, as a webview may hand it over, and with the drive letter in lower case.
    { scheme: 'talvex-audio', uri: 'talvex-audio://localhost/' +
      winOutput.replaceAll('\\', '/').replace(/^([A-Z]):/, (_, d) => d.toLowerCase() + ':') },
    { scheme: 'talvex-audio', uri: url(winInput.replace(/\.mp3$/, '.missing')) },
  ]);
  assert.deepEqual(answers[0], { err: 'Wallet not unlocked' });
  assert.deepEqual(answers[2], { ok: 'Audio encrypted successfully' });
  const container = fs.readFileSync(path.join(music, '我的歌.tvx'));
  assert.equal(container.length, song.length + 28);
  for (const i of [3, 5]) {
    assert.equal(answers[i].status, 200, JSON.stringify(answers[i]).slice(0, 200));
    assert.equal(answers[i].headers['Content-Type'], 'audio/mpeg');
    assert.deepEqual(Buffer.from(answers[i].body_base64, 'base64'), song, 'decrypted in memory');
  }
  assert.equal(answers[4].status, 200);
  assert.deepEqual(Buffer.from(answers[4].body_base64, 'base64'), song, 'plain file served raw');
  assert.equal(answers[6].status, 500);
  assert.equal(Buffer.from(answers[6].body_base64, 'base64').toString(),
    'Encrypted audio file not found');
  assert.equal(other.length, 3, other.join('\n'));
});
