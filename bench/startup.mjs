// Start-up benchmark: time from process start to the page's first bridge call, and resident
// memory (process + web processes) at that moment, for the real host against a bare WebKitGTK
// window serving the same UI files from memory. Runs alternately under a private Xvfb.
//   node bench/startup.mjs [build-dir] [rounds]
import { spawn, spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { performance } from 'node:perf_hooks';

const build = process.argv[2] || 'build';
const rounds = Number(process.argv[3] || 7);

function startXvfb() {
  for (let n = 400; ; n++) {
    if (existsSync(`/tmp/.X11-unix/X${n}`)) continue;
    const x = spawn('Xvfb', [`:${n}`, '-screen', '0', '1280x900x24', '-nolisten', 'tcp'], { stdio: 'ignore', detached: true });
    const end = Date.now() + 5000;
    while (!existsSync(`/tmp/.X11-unix/X${n}`) && Date.now() < end) spawnSync('sleep', ['0.05']);
    return { x, display: `:${n}` };
  }
}

// CLOCK_MONOTONIC in ms, the clock the probes print.
function monotonicMs() {
  return Number(process.hrtime.bigint()) / 1e6;
}

function runOnce(bin, display) {
  const home = mkdtempSync(join(tmpdir(), 'talvex-bench-'));
  const t0 = monotonicMs();
  const r = spawnSync('dbus-run-session', ['--', bin], {
    env: { ...process.env, HOME: home, DISPLAY: display, WEBKIT_DISABLE_DMABUF_RENDERER: '1', NO_AT_BRIDGE: '1' },
    encoding: 'utf8', timeout: 60000,
  });
  rmSync(home, { recursive: true, force: true });
  const ms = /first-message-ms ([\d.]+)/.exec(r.stdout);
  const rss = /rss-kib (\d+)/.exec(r.stdout);
  if (!ms || !rss) throw new Error(`${bin} gave no figures: ${r.stdout}\n${r.stderr}`);
  return { ms: Number(ms[1]) - t0, rssKiB: Number(rss[1]) };
}

const median = (a) => { const s = [...a].sort((x, y) => x - y); return s[Math.floor(s.length / 2)]; };

const { x, display } = startXvfb();
try {
  const host = [], bare = [];
  const hostBin = join(build, 'bench', 'bench_host_probe');
  const bareBin = join(build, 'bench', 'bench_bare_webview');
  runOnce(bareBin, display); // warm the page cache for both
  for (let i = 0; i < rounds; i++) {
    host.push(runOnce(hostBin, display));
    bare.push(runOnce(bareBin, display));
  }
  const hm = median(host.map((r) => r.ms)), bm = median(bare.map((r) => r.ms));
  const hr = median(host.map((r) => r.rssKiB)), br = median(bare.map((r) => r.rssKiB));
  console.log(`start to first bridge call: host ${hm.toFixed(1)} ms, bare webview ${bm.toFixed(1)} ms, ratio ${(hm / bm).toFixed(3)}`);
  console.log(`resident memory at that point: host ${(hr / 1024).toFixed(1)} MiB, bare webview ${(br / 1024).toFixed(1)} MiB, ratio ${(hr / br).toFixed(3)}`);
} finally {
  try { process.kill(-x.pid, 'SIGTERM'); } catch { x.kill(); }
}
