#!/usr/bin/env node
// Update feed test double: two loopback endpoints serving manifests and artifacts.
//
//   node server.mjs [--ports 18601,18602] [--root DIR] [--tls CERT.pem,KEY.pem]
//
// With --tls both endpoints speak https with that certificate.
// Port 0 picks a free port. Once listening it prints one JSON line {"ports":[a,b]} on stdout.
// Every port answers any path ending in "latest.json" with its endpoint's manifest, and
// GET /artifacts/<name> with the file <root>/<name> (add "?chunked=1" to send it without a
// Content-Length, in several chunks; "?trickleMs=N" sends one byte every N ms). Each endpoint is switched at run time on its own port:
//
//   POST /__admin/state  {"mode":"serve"|"404"|"stall"|"slow-body"|"redirect",
//                         "manifest":{...} | "body":"raw text",
//                         "stallMs":5000, "location":"URL" (redirect: 302 to it)}
//   GET  /__admin/state  -> {"mode", "stallMs", "requests": manifest requests so far,
//                            "accept": the Accept header of the last one}
//   (add "resetCount": true to the POST to start counting again)
//
// "stall" holds the request for stallMs before answering the manifest, so a client that waits
// long enough would still get a valid answer: only its timeout makes it move on. "slow-body"
// sends the headers at once and the rest of the manifest only after stallMs.
import { createServer } from 'node:http';
import { createServer as createTlsServer } from 'node:https';
import { readFileSync } from 'node:fs';
import { readFile } from 'node:fs/promises';
import path from 'node:path';

const args = process.argv.slice(2);
function option(name, fallback) {
  const i = args.indexOf(name);
  return i >= 0 && i + 1 < args.length ? args[i + 1] : fallback;
}
const ports = option('--ports', '18601,18602').split(',').map(Number);
const root = path.resolve(option('--root', process.cwd()));
const tls = option('--tls', null);

function newState() {
  return { mode: 'serve', manifest: null, body: null, stallMs: 5000, requests: 0, accept: null,
    location: null };
}

function readBody(req) {
  return new Promise((resolve, reject) => {
    const chunks = [];
    req.on('data', (c) => chunks.push(c));
    req.on('end', () => resolve(Buffer.concat(chunks).toString('utf8')));
    req.on('error', reject);
  });
}

// The wallet page reads manifests itself from its own origin, so answers allow any origin.
function send(res, status, body, type = 'application/json') {
  res.writeHead(status, {
    'Content-Type': type,
    'Content-Length': Buffer.byteLength(body),
    'Access-Control-Allow-Origin': '*',
  });
  res.end(body);
}

function serveManifest(state, res) {
  if (state.body !== null) return send(res, 200, state.body);
  if (state.manifest === null) return send(res, 404, '{"error":"no manifest"}');
  return send(res, 200, JSON.stringify(state.manifest));
}

async function serveArtifact(url, res) {
  const name = decodeURIComponent(url.pathname.slice('/artifacts/'.length));
  // Only plain file names inside the root are served.
  if (!name || name.includes('/') || name.includes('\\') || name.startsWith('.')) {
    return send(res, 404, '{"error":"not found"}');
  }
  let bytes;
  try {
    bytes = await readFile(path.join(root, name));
  } catch {
    return send(res, 404, '{"error":"not found"}');
  }
  const trickleMs = Number(url.searchParams.get('trickleMs') ?? 0);
  if (trickleMs > 0) {
    // One byte at a time, never pausing long enough to look stalled.
    res.writeHead(200, { 'Content-Type': 'application/octet-stream', 'Content-Length': bytes.length });
    for (let off = 0; off < bytes.length && !res.destroyed; off++) {
      res.write(bytes.subarray(off, off + 1));
      await new Promise((r) => setTimeout(r, trickleMs));
    }
    return res.end();
  }
  if (url.searchParams.get('chunked') !== '1') {
    res.writeHead(200, { 'Content-Type': 'application/octet-stream', 'Content-Length': bytes.length });
    return res.end(bytes);
  }
  res.writeHead(200, { 'Content-Type': 'application/octet-stream' });
  const step = Math.max(1, Math.ceil(bytes.length / 4));
  for (let off = 0; off < bytes.length; off += step) {
    res.write(bytes.subarray(off, off + step));
    await new Promise((r) => setTimeout(r, 20));
  }
  res.end();
}

function handler(state) {
  return async (req, res) => {
    const url = new URL(req.url, 'http://127.0.0.1');
    try {
      if (url.pathname === '/__admin/state') {
        if (req.method === 'GET') {
          const { mode, stallMs, requests, accept } = state;
          return send(res, 200, JSON.stringify({ mode, stallMs, requests, accept }));
        }
        const update = JSON.parse(await readBody(req));
        if (update.mode !== undefined) {
          if (!['serve', '404', 'stall', 'slow-body', 'redirect'].includes(update.mode)) {
            return send(res, 400, '{"error":"mode must be serve, 404, stall, slow-body or redirect"}');
          }
          state.mode = update.mode;
        }
        if (update.manifest !== undefined) {
          state.manifest = update.manifest;
          state.body = null;
        }
        if (update.body !== undefined) state.body = update.body;
        if (update.stallMs !== undefined) state.stallMs = Number(update.stallMs);
        if (update.location !== undefined) state.location = String(update.location);
        if (update.resetCount) state.requests = 0;
        return send(res, 200, '{"ok":true}');
      }
      if (url.pathname.startsWith('/artifacts/')) return await serveArtifact(url, res);
      if (url.pathname.endsWith('latest.json')) {
        state.requests += 1;
        state.accept = req.headers.accept ?? null;
        if (state.mode === '404') return send(res, 404, '{"error":"not found"}');
        if (state.mode === 'redirect') {
          res.writeHead(302, { Location: state.location, 'Content-Length': 0 });
          return res.end();
        }
        if (state.mode === 'slow-body') {
          // Headers at once, the body only after stallMs.
          const body = state.body ?? JSON.stringify(state.manifest);
          res.writeHead(200, { 'Content-Type': 'application/json', 'Access-Control-Allow-Origin': '*' });
          res.write(body.slice(0, 1));
          const timer = setTimeout(() => res.end(body.slice(1)), state.stallMs);
          res.on('close', () => clearTimeout(timer));
          return;
        }
        if (state.mode === 'stall') {
          const timer = setTimeout(() => serveManifest(state, res), state.stallMs);
          res.on('close', () => clearTimeout(timer));
          return;
        }
        return serveManifest(state, res);
      }
      return send(res, 404, '{"error":"not found"}');
    } catch (e) {
      return send(res, 400, JSON.stringify({ error: String(e.message || e) }));
    }
  };
}

const servers = ports.map((port) => {
  const server = tls
    ? createTlsServer(
        { cert: readFileSync(tls.split(',')[0]), key: readFileSync(tls.split(',')[1]) },
        handler(newState()),
      )
    : createServer(handler(newState()));
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => resolve(server.address().port));
  });
});

Promise.all(servers).then(
  (bound) => process.stdout.write(JSON.stringify({ ports: bound }) + '\n'),
  (e) => {
    process.stderr.write(`update-feed: ${e.message}\n`);
    process.exit(1);
  },
);
process.on('SIGTERM', () => process.exit(0));
