// The Debian package of a release (scripts/release.sh --profile devnet --automation): what it
// holds, and a real install on this machine with apt, the installed program started under Xvfb
// up to its welcome view and its update window, then a purge that leaves nothing behind.
//
//   TALVEX_RELEASE=<dir>  the release folder (artifacts/talvex-wallet_<v>_<arch>.deb, the
//                         manifest in api/desktop/latest.json); root is needed to install.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, readdirSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { By, launch, until } from '../e2e/lib/app.js';
import { browserRecorder, downloadPageWay, updateFeed } from '../e2e/lib/update.js';

const PACKAGE = 'talvex-wallet';
const ID = 'com.talvex.treasury-terminal';
const PROGRAM = '/usr/bin/talvex-desktop-wallet';
const release = process.env.TALVEX_RELEASE ? resolve(process.env.TALVEX_RELEASE) : '';
const debs = release ? readdirSync(join(release, 'artifacts')).filter((f) => f.endsWith('.deb')) : [];
const deb = debs.length === 1 ? join(release, 'artifacts', debs[0]) : null;
const version = release ? JSON.parse(readFileSync(join(release, 'api/desktop/latest.json'), 'utf8')).version : '';
const work = mkdtempSync(join(tmpdir(), 'talvex-package-'));

const run = (cmd, args) => {
  const r = spawnSync(cmd, args, { encoding: 'utf8', env: { ...process.env, DEBIAN_FRONTEND: 'noninteractive' } });
  return { status: r.status, out: `${r.stdout}${r.stderr}` };
};
const installed = () => run('dpkg-query', ['-W', '-f=${Status}', PACKAGE]).out.includes('install ok installed');
const ICON_SIZES = [16, 32, 48, 64, 128, 256];
const FILES = [
  PROGRAM,
  `/usr/share/applications/${ID}.desktop`,
  `/usr/share/metainfo/${ID}.metainfo.xml`,
  `/usr/share/doc/${PACKAGE}/copyright`,
  ...ICON_SIZES.map((n) => `/usr/share/icons/hicolor/${n}x${n}/apps/${ID}.png`),
];

before(() => {
  assert.ok(deb, `TALVEX_RELEASE must name a release folder with one .deb (found ${debs.length})`);
});
after(() => rmSync(work, { recursive: true, force: true }));

describe('the package file', () => {
  test('names itself, its version and what it needs, so apt brings the libraries the program links', () => {
    const field = (name) => execFileSync('dpkg-deb', ['-f', deb, name], { encoding: 'utf8' }).trim();
    assert.equal(field('Package'), PACKAGE);
    assert.equal(field('Version'), version);
    assert.equal(field('Architecture'), execFileSync('dpkg', ['--print-architecture'], { encoding: 'utf8' }).trim());
    const depends = field('Depends').split(',').map((d) => d.trim().split(' ')[0]);
    for (const lib of ['libwebkit2gtk-4.1-0', 'libgtk-3-0', 'libssl3', 'libcurl4', 'libsqlite3-0', 'libc6', 'ca-certificates']) {
      assert.ok(depends.includes(lib), `Depends lacks ${lib}: ${field('Depends')}`);
    }
  });

  test('holds the program, the desktop entry, the metainfo and the icon in every size, all valid', () => {
    const listing = execFileSync('dpkg-deb', ['-c', deb], { encoding: 'utf8' });
    const files = listing.split('\n').filter((l) => l.startsWith('-')).map((l) => l.slice(l.indexOf('./') + 1)).sort();
    assert.deepEqual(files, [...FILES].sort());
    assert.match(listing, /^-rwxr-xr-x root\/root .* \.\/usr\/bin\/talvex-desktop-wallet$/m);

    const tree = join(work, 'tree');
    execFileSync('dpkg-deb', ['-x', deb, tree]);
    const desktop = join(tree, `usr/share/applications/${ID}.desktop`);
    const v = run('desktop-file-validate', [desktop]);
    assert.equal(v.status, 0, v.out);
    assert.equal(v.out.trim(), '', v.out);
    const entry = readFileSync(desktop, 'utf8');
    assert.match(entry, /^Exec=talvex-desktop-wallet$/m);
    assert.match(entry, new RegExp(`^Icon=${ID}$`, 'm'));
    const m = run('appstreamcli', ['validate', '--no-net', '--pedantic', join(tree, `usr/share/metainfo/${ID}.metainfo.xml`)]);
    assert.equal(m.status, 0, m.out);
    assert.match(readFileSync(join(tree, `usr/share/metainfo/${ID}.metainfo.xml`), 'utf8'), new RegExp(`<release version="${version}" date="\\d{4}-\\d{2}-\\d{2}"/>`));
    for (const n of ICON_SIZES) {
      // A PNG's width and height: big-endian words at bytes 16 and 20.
      const png = readFileSync(join(tree, `usr/share/icons/hicolor/${n}x${n}/apps/${ID}.png`));
      assert.deepEqual([png.readUInt32BE(16), png.readUInt32BE(20)], [n, n], `${n}x${n} icon`);
    }
  });
});

describe('installed on this machine', { skip: process.getuid() !== 0 && 'installing needs root' }, () => {
  // Folders of the package's files that did not exist before the install: the purge must take
  // them away again.
  let newFolders = [];

  test('apt installs it, with its dependencies, and the program belongs to root', () => {
    assert.equal(installed(), false, `${PACKAGE} is installed already; remove it first`);
    const folders = new Set(FILES.flatMap((f) => f.split('/').slice(1, -1).map((_, i, parts) => '/' + parts.slice(0, i + 1).join('/'))));
    newFolders = [...folders].filter((d) => !existsSync(d));
    const r = run('apt-get', ['-o', 'DPkg::Lock::Timeout=900', 'install', '-y', '--no-install-recommends', deb]);
    assert.equal(r.status, 0, r.out);
    assert.ok(installed());
    const owned = run('dpkg', ['-L', PACKAGE]).out.split('\n');
    for (const f of FILES) {
      assert.ok(owned.includes(f), `dpkg does not own ${f}`);
      assert.ok(existsSync(f), `${f} missing`);
    }
    const st = statSync(PROGRAM);
    assert.equal(st.uid, 0);
    assert.equal(st.mode & 0o7777, 0o755);
  });

  test('the installed program opens on the welcome view and offers a newer release only through the download page', async () => {
    assert.ok(installed(), 'not installed');
    const feed = updateFeed(work);
    await feed.start();
    let app;
    try {
      // A newer release than the package's own, found by the host's updater (entry and
      // signature present); installing it is the package manager's business.
      const manifest = JSON.parse(readFileSync(join(release, 'api/desktop/latest.json'), 'utf8'));
      manifest.version = '99.0.0';
      await feed.set(0, { mode: '404' });
      await feed.set(1, { mode: 'serve', manifest });
      app = await launch({ binary: PROGRAM, prepareHome: browserRecorder });
      await app.driver.wait(until.elementLocated(By.css('[data-view="welcome"]')), 20000);
      assert.match(await app.driver.findElement(By.id('create-button')).getText(), /\S/);
      await app.screenshot('package-welcome');
      await downloadPageWay({ app, feed, program: PROGRAM, version: '99.0.0' });
      await app.screenshot('package-update-download-page');
    } finally {
      if (app) await app.stop();
      feed.stop();
    }
  });

  test('a purge leaves none of its files or folders behind', () => {
    assert.ok(installed(), 'not installed');
    const r = run('apt-get', ['-o', 'DPkg::Lock::Timeout=900', 'purge', '-y', PACKAGE]);
    assert.equal(r.status, 0, r.out);
    assert.equal(run('dpkg-query', ['-W', PACKAGE]).status === 0 && installed(), false);
    assert.deepEqual(FILES.filter((f) => existsSync(f)), []);
    assert.deepEqual(newFolders.filter((d) => existsSync(d)), []);
    assert.equal(existsSync(`/var/lib/dpkg/info/${PACKAGE}.list`), false);
  });
});
