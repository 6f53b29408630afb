// What scripts/release.sh wrote for one version: each artifact signed for its own platform,
// as the updater checks it (version and platform in the trusted comment), and the manifest that
// both feed endpoints serve, pointing at each artifact.
//
//   TALVEX_RELEASE=<dir>  the release folder; the public key is build/update-key/minisign.pub
//                         unless TALVEX_RELEASE_PUBKEY names another.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { readFileSync, readdirSync } from 'node:fs';
import { join, resolve } from 'node:path';

const release = process.env.TALVEX_RELEASE ?? '';
const pubkey = process.env.TALVEX_RELEASE_PUBKEY ?? resolve(import.meta.dirname, '../../build/update-key/minisign.pub');
const read = (p) => readFileSync(join(release, p), 'utf8');
const arch = process.arch === 'x64' ? 'x86_64' : process.arch;
const debArch = execFileSync('dpkg', ['--print-architecture'], { encoding: 'utf8' }).trim();

test('both endpoints serve one manifest naming the program, the package and (when built) the installer', () => {
  const manifest = JSON.parse(read('download/desktop/latest.json'));
  assert.equal(read('api/desktop/latest.json'), read('download/desktop/latest.json'));
  assert.equal(manifest.version, '1.5.0');
  assert.match(manifest.pub_date, /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}Z$/);
  const files = readdirSync(join(release, 'artifacts')).filter((f) => !f.endsWith('.minisig')).sort();
  const windows = files.filter((f) => f.endsWith('.exe') || f.endsWith('.msi'));
  assert.deepEqual(files, [`talvex-desktop-wallet-1.5.0-linux-${arch}`, `talvex-wallet_1.5.0_${debArch}.deb`, ...windows].sort());
  const expected = [`linux-${arch}`, `linux-${arch}-deb`, ...(windows.length ? ['windows-x86_64'] : [])];
  assert.deepEqual(Object.keys(manifest.platforms).sort(), expected.sort());
});

test('each artifact verifies with the feed key, and its trusted comment names the version and its own platform', () => {
  const manifest = JSON.parse(read('api/desktop/latest.json'));
  for (const [platform, entry] of Object.entries(manifest.platforms)) {
    const name = decodeURIComponent(new URL(entry.url).pathname.split('/').pop());
    assert.equal(entry.url, `http://127.0.0.1:18602/artifacts/${encodeURIComponent(name)}`);
    const file = join(release, 'artifacts', name);
    const sig = readFileSync(`${file}.minisig`);
    assert.equal(entry.signature, sig.toString('base64'), platform);
    const v = spawnSync('minisign', ['-V', '-p', pubkey, '-m', file, '-x', `${file}.minisig`], { encoding: 'utf8' });
    assert.equal(v.status, 0, `${platform}: ${v.stderr}`);
    const comment = sig.toString('utf8').split('\n')[2];
    assert.match(comment, new RegExp(`^trusted comment: version:1\\.5\\.0 platform:${platform} timestamp:\\d+ file:${name.replace(/[.+]/g, '\\$&')}$`));
  }
});
