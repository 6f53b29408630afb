// scripts/run.sh with a port of the demo network held by another program: it says which port
// and stops before building, and opens no wallet. Holds a fixed loopback port: run it in a
// network namespace of its own, as scripts/test.sh is.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { spawn } = require('node:child_process');
const { once } = require('node:events');
const { createServer } = require('node:http');
const { join } = require('node:path');

const root = join(__dirname, '..', '..');

test('a port taken by another program stops run.sh before the build, naming the port', async () => {
  const { PORTS } = await import(join(root, 'devnet/lib/ports.mjs'));
  const other = createServer((_req, res) => res.end('not the demo network')).listen(PORTS.claims, '127.0.0.1');
  await once(other, 'listening');
  try {
    const child = spawn(join(root, 'scripts/run.sh'), { stdio: ['ignore', 'pipe', 'pipe'] });
    let out = '';
    let err = '';
    child.stdout.on('data', (d) => (out += d));
    child.stderr.on('data', (d) => (err += d));
    const [code] = await once(child, 'exit');
    assert.equal(code, 1, out + err);
    assert.match(err, new RegExp(`port ${PORTS.claims} \\(claims\\): taken by something that is not this demo network`));
    assert.match(err, /no wallet was opened/);
    assert.doesNotMatch(out + err, /Building|Linking|devnet ready/);
  } finally {
    other.close();
  }
});
