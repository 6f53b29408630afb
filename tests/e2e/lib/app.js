// Starts the real host binary under its own Xvfb and WebKitWebDriver, with a temporary HOME,
// and hands back a selenium driver attached to the window. Everything started here runs in
// its own process group and is stopped by stop().
import { spawn } from 'node:child_process';
import { chownSync, mkdtempSync, readdirSync, rmSync, existsSync, readFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join, resolve, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { Builder } from 'selenium-webdriver';

export { By, until } from 'selenium-webdriver';

const here = dirname(fileURLToPath(import.meta.url));
export const repoRoot = resolve(here, '../../..');
export const hostBin = process.env.TALVEX_HOST_BIN || join(repoRoot, 'build', 'talvex-desktop-wallet');
export const artifactsDir = join(repoRoot, 'test-artifacts');

function freePort() {
  return new Promise((res, rej) => {
    const s = createServer();
    s.unref();
    s.on('error', rej);
    s.listen(0, '127.0.0.1', () => {
      const { port } = s.address();
      s.close(() => res(port));
    });
  });
}

function startGroup(cmd, args, env, user = {}) {
  const child = spawn(cmd, args, { env, detached: true, stdio: ['ignore', 'pipe', 'pipe'], ...user });
  child.output = '';
  child.stdout.on('data', (d) => { child.output += d; });
  child.stderr.on('data', (d) => { child.output += d; });
  return child;
}

function stopGroup(child) {
  if (!child || child.exitCode !== null || child.signalCode !== null) return;
  try { process.kill(-child.pid, 'SIGTERM'); } catch { /* already gone */ }
}

async function waitFor(check, ms, what) {
  const end = Date.now() + ms;
  for (;;) {
    if (await check()) return;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

async function startXvfb() {
  for (let n = 90 + Math.floor(Math.random() * 200); ; n++) {
    if (existsSync(`/tmp/.X11-unix/X${n}`) || existsSync(`/tmp/.X${n}-lock`)) continue;
    const x = startGroup('Xvfb', [`:${n}`, '-screen', '0', '1280x900x24', '-nolisten', 'tcp'], process.env);
    try {
      await waitFor(() => existsSync(`/tmp/.X11-unix/X${n}`) || x.exitCode !== null, 5000, 'Xvfb');
    } catch (e) { stopGroup(x); throw e; }
    if (x.exitCode === null) return { proc: x, display: `:${n}` };
  }
}

// options.home: an existing HOME to reuse (to test a second start); options.prepareHome(dir);
// options.binary: the program to run (default hostBin); options.env: more environment.
// options.user: {uid, gid} to run the driver and the program as (the HOME is given to them).
// options.attached: the test starts the program itself with a remote inspector port and the
// driver attaches to it, so the program may replace itself (exec) and be attached to again
// with app.reattach(); app.program is then its process.
export async function launch(options = {}) {
  const binary = options.binary || hostBin;
  const home = options.home || mkdtempSync(join(tmpdir(), 'talvex-e2e-'));
  if (options.prepareHome) await options.prepareHome(home);
  const user = options.user ?? {};
  if (options.user) {
    const give = (path) => chownSync(path, user.uid, user.gid);
    give(home);
    for (const entry of readdirSync(home, { recursive: true })) give(join(home, entry));
  }
  const xvfb = await startXvfb();
  const port = await freePort();
  const env = {
    ...process.env,
    HOME: home,
    DISPLAY: xvfb.display,
    // Software rendering: Xvfb has no GPU.
    WEBKIT_DISABLE_DMABUF_RENDERER: '1',
    LIBGL_ALWAYS_SOFTWARE: '1',
    NO_AT_BRIDGE: '1',
    ...options.env,
  };
  let program = null;
  let inspector = null;
  if (options.attached) {
    inspector = await freePort();
    program = startGroup('dbus-run-session', ['--', binary, '--automation'],
      { ...env, WEBKIT_INSPECTOR_SERVER: `127.0.0.1:${inspector}` }, user);
  }
  const driverArgs = inspector ? [`--target=127.0.0.1:${inspector}`] : [];
  async function connect(driverPort) {
    const wd = startGroup('dbus-run-session', ['--', 'WebKitWebDriver', `--port=${driverPort}`, '--host=127.0.0.1', ...driverArgs], env, user);
    try {
      await waitFor(async () => {
        try { return (await fetch(`http://127.0.0.1:${driverPort}/status`)).ok; } catch { return false; }
      }, 10000, 'WebKitWebDriver');
      const options = inspector ? {} : { binary, args: ['--automation'] };
      // An attached program may still be starting its inspector: try for a while.
      for (let i = 0; ; i++) {
        try {
          const driver = await new Builder()
            .usingServer(`http://127.0.0.1:${driverPort}`)
            .withCapabilities({ browserName: 'talvex', 'webkitgtk:browserOptions': options })
            .build();
          await driver.manage().setTimeouts({ script: 30000 });
          return { driver, wd };
        } catch (e) {
          if (!inspector || i >= 40) throw e;
          await new Promise((r) => setTimeout(r, 250));
        }
      }
    } catch (e) {
      stopGroup(wd);
      throw new Error(`${e.message}\n--- driver output ---\n${wd.output}`);
    }
  }
  let driver;
  let wd;
  try {
    ({ driver, wd } = await connect(port));
  } catch (e) {
    stopGroup(program); stopGroup(xvfb.proc);
    throw e;
  }
  const app = {
    driver,
    home,
    program,
    display: xvfb.display,
    // After the attached program replaced itself: a new driver on the same inspector port.
    async reattach() {
      try { await app.driver.quit(); } catch { /* the old session went with the old program */ }
      stopGroup(wd);
      ({ driver: app.driver, wd } = await connect(await freePort()));
      return app.driver;
    },
    // Calls a host command through the page's real bridge; answers {ok} or {err}.
    async invoke(cmd, args = {}) {
      return app.driver.executeAsyncScript(function (c, a, done) {
        window.webkit.messageHandlers.talvex.postMessage(JSON.stringify({ cmd: c, args: a }))
          .then((v) => done({ ok: JSON.parse(v) }))
          .catch((e) => done({ err: e && e.message !== undefined ? e.message : String(e) }));
      }, cmd, args);
    },
    async screenshot(name) {
      const { mkdirSync, writeFileSync } = await import('node:fs');
      mkdirSync(artifactsDir, { recursive: true });
      const png = await app.driver.takeScreenshot();
      const file = join(artifactsDir, `${name}.png`);
      writeFileSync(file, Buffer.from(png, 'base64'));
      return file;
    },
    async stop({ keepHome = false } = {}) {
      try { await app.driver.quit(); } catch { /* the window may be gone already */ }
      stopGroup(wd);
      stopGroup(program);
      stopGroup(xvfb.proc);
      if (!keepHome && !options.home) rmSync(home, { recursive: true, force: true });
    },
  };
  return app;
}

export function readJson(path) {
  return JSON.parse(readFileSync(path, 'utf8'));
}
