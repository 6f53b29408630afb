// A small JSON HTTP server for the devnet's outside services, with switches that
// tests use to replace any answer by a scripted one:
//   POST   /__script   {path, method?, status?, body?, text?, contentType?, delayMs?, times?}
//          adds a rule; the first rule whose path (and method, if given) matches answers
//          instead of the service: after delayMs, with status and either the JSON body
//          or the raw text. A rule without status only delays the real answer. times
//          limits how often a rule fires (default: until cleared).
//   DELETE /__script   removes every rule
//   GET    /__requests the requests served so far: [{method, path, query, body}]
//   POST   /__reset    removes the rules, the request log and the service's own state
//   GET    /__health   {ok: true}
// Answers carry permissive CORS headers: the wallet's UI calls from its own origin.
import { createServer } from 'node:http';

const CORS = {
  'access-control-allow-origin': '*',
  'access-control-allow-methods': 'GET, POST, OPTIONS',
  'access-control-allow-headers': 'content-type',
  'access-control-max-age': '600',
};

function reply(res, status, payload, contentType = 'application/json') {
  if (res.destroyed) return;
  const text = typeof payload === 'string' ? payload : JSON.stringify(payload);
  res.writeHead(status, { ...CORS, 'content-type': contentType, 'content-length': Buffer.byteLength(text) });
  res.end(text);
}

function readBody(req) {
  return new Promise((resolve, reject) => {
    const chunks = [];
    req.on('data', (c) => chunks.push(c));
    req.on('end', () => resolve(Buffer.concat(chunks).toString('utf8')));
    req.on('error', reject);
  });
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

/**
 * routes: { 'GET /api/x': async ({ query, body }) => ({ status, body }) }
 * onReset: clears the service's own state for POST /__reset.
 */
export function startService({ name, port, routes, onReset = () => {} }) {
  let rules = [];
  let log = [];

  const admin = {
    'POST /__script': async (body) => {
      if (!body || typeof body.path !== 'string') return [400, { error: 'path is required' }];
      rules.push({ ...body, method: body.method ? String(body.method).toUpperCase() : undefined });
      return [200, { ok: true, rules: rules.length }];
    },
    'DELETE /__script': async () => {
      rules = [];
      return [200, { ok: true }];
    },
    'GET /__requests': async () => [200, log],
    'POST /__reset': async () => {
      rules = [];
      log = [];
      await onReset();
      return [200, { ok: true }];
    },
    'GET /__health': async () => [200, { ok: true, service: name }],
  };

  const server = createServer(async (req, res) => {
    try {
      const url = new URL(req.url, 'http://127.0.0.1');
      const key = `${req.method} ${url.pathname}`;
      if (req.method === 'OPTIONS') {
        res.writeHead(204, CORS);
        return res.end();
      }
      const raw = await readBody(req);
      let body;
      let badJson = false;
      if (raw.length) {
        try {
          body = JSON.parse(raw);
        } catch {
          badJson = true;
        }
      }
      if (admin[key]) {
        if (badJson) return reply(res, 400, { error: 'invalid JSON body' });
        const [status, payload] = await admin[key](body);
        return reply(res, status, payload);
      }
      const query = Object.fromEntries(url.searchParams);
      log.push({ method: req.method, path: url.pathname, query, body: badJson ? raw : body ?? null });

      const rule = rules.find((r) => r.path === url.pathname && (!r.method || r.method === req.method));
      if (rule) {
        if (rule.times !== undefined && --rule.times <= 0) rules = rules.filter((r) => r !== rule);
        if (rule.delayMs) await sleep(rule.delayMs);
        if (rule.status !== undefined) {
          if (rule.text !== undefined) return reply(res, rule.status, String(rule.text), rule.contentType || 'text/html');
          return reply(res, rule.status, rule.body ?? {}, rule.contentType || 'application/json');
        }
      }
      const handler = routes[key];
      if (!handler) return reply(res, 404, { error: `no route ${key}` });
      if (badJson) return reply(res, 400, { error: 'invalid JSON body' });
      const out = await handler({ query, body: body ?? {} });
      return reply(res, out.status, out.body);
    } catch (err) {
      console.error(`${name}:`, err);
      return reply(res, 500, { error: String(err?.shortMessage || err?.message || err) });
    }
  });
  server.listen(port, '127.0.0.1', () => console.log(`${name} listening on 127.0.0.1:${port}`));
  const stop = () => server.close(() => process.exit(0));
  process.on('SIGTERM', stop);
  process.on('SIGINT', stop);
  return server;
}

/** Runs async jobs one after another: one signing key must not race its own nonces. */
export function serial() {
  let tail = Promise.resolve();
  return (job) => {
    const run = tail.then(job, job);
    tail = run.catch(() => {});
    return run;
  };
}
