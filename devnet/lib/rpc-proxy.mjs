// JSON-RPC proxies in front of the nodes, with fault modes switched at run time and
// request counters. Three endpoints:
//   l1      root path, in front of the L1 node   (the wallet's primary endpoint)
//   gateway POST /rpc, in front of the L1 node   (the wallet's fallback endpoint)
//   bsc     root path, in front of the BSC node
// Admin API on its own port (it must outlive an endpoint that is "down"):
//   GET  /status                   {l1: {mode, requests, calls: {method: n}}, …}
//   POST /mode {endpoint, mode}    mode is one of MODES below
//   POST /reset                    every endpoint back to "pass", counters zeroed
import { createServer } from 'node:http';
import { PORTS, URLS } from './ports.mjs';

export const MODES = {
  pass: 'forward everything',
  down: 'listener closed: connections are refused',
  'balance-only': 'forward everything except eth_call, which gets a JSON-RPC error',
  'rpc-error': 'every call gets a JSON-RPC error',
  'http-500': 'every request gets HTTP 500 with a text body',
  stall: 'accept and never answer (until the mode changes, then the socket is dropped)',
};

const CORS = {
  'access-control-allow-origin': '*',
  'access-control-allow-methods': 'POST, OPTIONS',
  'access-control-allow-headers': 'content-type',
  'access-control-max-age': '600',
};

const INJECTED = { code: -32603, message: 'injected fault: node unavailable' };
const CALL_FAILED = { code: -32000, message: 'injected fault: eth_call unavailable on this node' };

function makeEndpoint(name, port, path, upstream) {
  const ep = { name, port, mode: 'pass', requests: 0, preflights: 0, calls: {}, stalled: new Set(), sockets: new Set() };

  const send = (res, status, payload, type = 'application/json') => {
    if (res.destroyed) return;
    const text = typeof payload === 'string' ? payload : JSON.stringify(payload);
    res.writeHead(status, { ...CORS, 'content-type': type, 'content-length': Buffer.byteLength(text) });
    res.end(text);
  };

  async function forward(payload) {
    const r = await fetch(upstream, { method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify(payload) });
    return r.json();
  }

  async function answerOne(call) {
    const id = call?.id ?? null;
    if (ep.mode === 'rpc-error') return { jsonrpc: '2.0', id, error: INJECTED };
    if (ep.mode === 'balance-only' && call?.method === 'eth_call') return { jsonrpc: '2.0', id, error: CALL_FAILED };
    return forward(call);
  }

  ep.server = createServer((req, res) => {
    const url = new URL(req.url, 'http://127.0.0.1');
    if (req.method === 'OPTIONS') {
      ep.preflights += 1;
      res.writeHead(204, CORS);
      return res.end();
    }
    const chunks = [];
    req.on('data', (c) => chunks.push(c));
    req.on('end', async () => {
      ep.requests += 1;
      if (url.pathname !== path) return send(res, 404, { error: `not found: ${url.pathname}` });
      if (req.method !== 'POST') return send(res, 405, { error: 'POST only' });
      let payload;
      try {
        payload = JSON.parse(Buffer.concat(chunks).toString('utf8'));
      } catch {
        return send(res, 400, { jsonrpc: '2.0', id: null, error: { code: -32700, message: 'parse error' } });
      }
      for (const call of [payload].flat()) {
        const m = call?.method ?? '?';
        ep.calls[m] = (ep.calls[m] ?? 0) + 1;
      }
      if (ep.mode === 'stall') {
        ep.stalled.add(res);
        res.on('close', () => ep.stalled.delete(res));
        return;
      }
      if (ep.mode === 'http-500') return send(res, 500, 'injected fault: internal server error', 'text/plain');
      try {
        const answer = Array.isArray(payload) ? await Promise.all(payload.map(answerOne)) : await answerOne(payload);
        send(res, 200, answer);
      } catch (err) {
        send(res, 502, { jsonrpc: '2.0', id: null, error: { code: -32603, message: `upstream: ${err.message}` } });
      }
    });
  });
  ep.server.on('connection', (s) => {
    ep.sockets.add(s);
    s.on('close', () => ep.sockets.delete(s));
  });

  ep.listen = () =>
    new Promise((resolve, reject) => {
      ep.server.once('error', reject);
      ep.server.listen(port, '127.0.0.1', () => {
        ep.server.off('error', reject);
        resolve();
      });
    });
  ep.close = () =>
    new Promise((resolve) => {
      ep.server.close(() => resolve());
      for (const s of ep.sockets) s.destroy();
    });

  ep.setMode = async (mode) => {
    if (!(mode in MODES)) throw new Error(`unknown mode ${mode}; one of ${Object.keys(MODES).join(', ')}`);
    const was = ep.mode;
    ep.mode = mode;
    if (was === 'stall' && mode !== 'stall') {
      for (const res of ep.stalled) res.destroy();
      ep.stalled.clear();
    }
    if (mode === 'down' && was !== 'down') await ep.close();
    if (mode !== 'down' && was === 'down') await ep.listen();
  };
  ep.status = () => ({ mode: ep.mode, port, path, requests: ep.requests, preflights: ep.preflights, calls: ep.calls });
  return ep;
}

const endpoints = {
  l1: makeEndpoint('l1', PORTS.l1Rpc, '/', URLS.l1Node),
  gateway: makeEndpoint('gateway', PORTS.gateway, '/rpc', URLS.l1Node),
  bsc: makeEndpoint('bsc', PORTS.bscRpc, '/', URLS.bscNode),
};

const status = () => Object.fromEntries(Object.entries(endpoints).map(([k, ep]) => [k, ep.status()]));

const admin = createServer((req, res) => {
  const chunks = [];
  req.on('data', (c) => chunks.push(c));
  req.on('end', async () => {
    const out = (code, body) => {
      res.writeHead(code, { 'content-type': 'application/json', ...CORS });
      res.end(JSON.stringify(body));
    };
    try {
      const key = `${req.method} ${new URL(req.url, 'http://127.0.0.1').pathname}`;
      if (key === 'GET /status' || key === 'GET /__health') return out(200, status());
      if (key === 'GET /modes') return out(200, MODES);
      if (key === 'POST /mode') {
        const { endpoint, mode } = JSON.parse(Buffer.concat(chunks).toString('utf8') || '{}');
        const ep = endpoints[endpoint];
        if (!ep) return out(400, { error: `unknown endpoint ${endpoint}; one of ${Object.keys(endpoints).join(', ')}` });
        await ep.setMode(mode);
        return out(200, status());
      }
      if (key === 'POST /reset') {
        for (const ep of Object.values(endpoints)) {
          await ep.setMode('pass');
          Object.assign(ep, { requests: 0, preflights: 0, calls: {} });
        }
        return out(200, status());
      }
      return out(404, { error: `no route ${key}` });
    } catch (err) {
      return out(400, { error: err.message });
    }
  });
});

await Promise.all(Object.values(endpoints).map((ep) => ep.listen()));
admin.listen(PORTS.proxyAdmin, '127.0.0.1', () => console.log(`rpc proxy: endpoints ${Object.values(endpoints).map((e) => e.port).join(', ')}, admin ${PORTS.proxyAdmin}`));
const stop = () => process.exit(0);
process.on('SIGTERM', stop);
process.on('SIGINT', stop);
