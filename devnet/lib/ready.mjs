// Polls every devnet service until it answers (or the time is up), for devnet/start.
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { waitForNode, until as untilFor } from './wait.mjs';
import { RUN_DIR } from './paths.mjs';
import { URLS } from './ports.mjs';

const timeoutMs = Number(process.argv[2] || 8000);
const deadline = Date.now() + timeoutMs;

const until = (what, check) => untilFor(what, check, deadline - Date.now());
const httpOk = (url) => async () => (await fetch(url)).ok;

try {
  await Promise.all([
    waitForNode(URLS.l1Rpc, timeoutMs),
    waitForNode(URLS.gateway, timeoutMs),
    waitForNode(URLS.bscRpc, timeoutMs),
    until('rpc proxy admin', httpOk(`${URLS.proxyAdmin}/status`)),
    until('faucet', httpOk(`${URLS.faucet}/__health`)),
    until('claims API', httpOk(`${URLS.claims}/__health`)),
    until('relay', () => existsSync(join(RUN_DIR, 'relay.ready'))),
  ]);
} catch (err) {
  console.error(err.message);
  process.exit(1);
}
