// Tells what holds the devnet's ports, for scripts that start it only when nothing else is in
// the way (scripts/run.sh). Prints one word and exits 0:
//   free      no port is taken
//   running   every port answers as this devnet does (chain ids, proxy admin, services)
// or names each port that is taken by something else (or by an incomplete devnet) and exits 3.
import { connect } from 'node:net';
import { BSC_CHAIN_ID, CHAIN_ID, PORTS, URLS } from './ports.mjs';

const TIMEOUT_MS = 1500;

function listening(port) {
  return new Promise((resolve) => {
    const socket = connect({ host: '127.0.0.1', port });
    const done = (taken) => {
      socket.destroy();
      resolve(taken);
    };
    socket.setTimeout(TIMEOUT_MS, () => done(true)); // something accepted and keeps still
    socket.once('connect', () => done(true));
    socket.once('error', () => done(false));
  });
}

async function json(url, init = {}) {
  const res = await fetch(url, { ...init, signal: AbortSignal.timeout(TIMEOUT_MS) });
  if (!res.ok) throw new Error(`status ${res.status}`);
  return res.json();
}

const chainId = async (url) =>
  Number(
    (
      await json(url, {
        method: 'POST',
        headers: { 'content-type': 'application/json' },
        body: JSON.stringify({ jsonrpc: '2.0', id: 1, method: 'eth_chainId', params: [] }),
      })
    ).result,
  );

// What each port answers when it is this devnet's.
const IDENTITY = {
  l1Rpc: async () => (await chainId(URLS.l1Rpc)) === CHAIN_ID,
  gateway: async () => (await chainId(URLS.gateway)) === CHAIN_ID,
  bscRpc: async () => (await chainId(URLS.bscRpc)) === BSC_CHAIN_ID,
  proxyAdmin: async () => {
    const s = await json(`${URLS.proxyAdmin}/status`);
    return ['l1', 'gateway', 'bsc'].every((k) => typeof s?.[k] === 'object');
  },
  l1Node: async () => (await chainId(URLS.l1Node)) === CHAIN_ID,
  bscNode: async () => (await chainId(URLS.bscNode)) === BSC_CHAIN_ID,
  faucet: async () => (await json(`${URLS.faucet}/__health`)).service === 'faucet',
  claims: async () => (await json(`${URLS.claims}/__health`)).service === 'claims',
};

const names = Object.keys(PORTS);
const taken = await Promise.all(names.map((n) => listening(PORTS[n])));
if (!taken.some(Boolean)) {
  console.log('free');
  process.exit(0);
}
const ours = await Promise.all(names.map((n) => IDENTITY[n]().catch(() => false)));
if (ours.every(Boolean)) {
  console.log('running');
  process.exit(0);
}
for (const [i, n] of names.entries()) {
  if (taken[i] && !ours[i]) console.log(`port ${PORTS[n]} (${n}): taken by something that is not this demo network`);
  else if (!taken[i]) console.log(`port ${PORTS[n]} (${n}): free, while other ports of the demo network are taken`);
}
process.exit(3);
