// Loopback ports and chain ids of the devnet. Free of the chain library so that
// small helpers load fast; constants.mjs re-exports all of it.
const HOST = '127.0.0.1';

export const PORTS = {
  l1Rpc: 18545, // primary endpoint: RPC proxy, root path, in front of the L1 node
  gateway: 18546, // fallback endpoint: gateway, POST /rpc, in front of the L1 node
  bscRpc: 18547, // BSC endpoint: RPC proxy, root path, in front of the BSC node
  proxyAdmin: 18548, // fault switches and request counters of the three above
  l1Node: 18555, // anvil, L1 (chain id 7777), used by the relay and services directly
  bscNode: 18557, // anvil, BSC stand-in (chain id 97)
  faucet: 18561,
  claims: 18562,
};

export const CHAIN_ID = 7777;
export const BSC_CHAIN_ID = 97;

export const URLS = {
  l1Rpc: `http://${HOST}:${PORTS.l1Rpc}/`,
  gateway: `http://${HOST}:${PORTS.gateway}/rpc`,
  bscRpc: `http://${HOST}:${PORTS.bscRpc}/`,
  proxyAdmin: `http://${HOST}:${PORTS.proxyAdmin}`,
  l1Node: `http://${HOST}:${PORTS.l1Node}`,
  bscNode: `http://${HOST}:${PORTS.bscNode}`,
  faucet: `http://${HOST}:${PORTS.faucet}`,
  claims: `http://${HOST}:${PORTS.claims}`,
};

// `node lib/ports.mjs`: the ports, one line; `--sh`: NAME=value lines for devnet/start.
if (import.meta.url === `file://${process.argv[1]}`) {
  if (process.argv[2] === '--sh') {
    const lines = { ...PORTS, chainId: CHAIN_ID, bscChainId: BSC_CHAIN_ID };
    for (const [k, v] of Object.entries(lines)) console.log(`${k}=${v}`);
  } else {
    console.log(Object.values(PORTS).join(' '));
  }
}
