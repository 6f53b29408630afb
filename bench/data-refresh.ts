// Data refresh benchmark: the UI's data refresh against the devnet, over the same JSON-RPC calls
// made back to back with plain fetch and no UI around them, interleaved in the same run.
//   cd ui && npx vite-node ../bench/data-refresh.ts [rounds]
// Needs a running devnet (devnet/start). The host's history command answers at once here
// (there is no window), so both sides measure chain traffic and the UI's own work only.
import { performance } from 'node:perf_hooks';
import { FetchRequest, Interface } from '../ui/node_modules/ethers/lib.esm/index.js';
import { createGetUrl } from '../ui/node_modules/ethers/lib.esm/utils/geturl-browser.js';
import { BSC_ENDPOINT, CONTRACTS, RPC_ENDPOINTS, TOKEN_ABI } from '../ui/src/chain/endpoints';
import { dataRefresh } from '../ui/src/shell/dataRefresh';
import { getState } from '../ui/src/shell/store';

// In the window the chain library sends with the page's fetch; under Node it would use the http
// module, one new connection per request. Both sides here use fetch, as the window does.
FetchRequest.registerGetUrl(createGetUrl());

const rounds = Number(process.argv[2] ?? 200);
const ADDRESS = '0xd67F00C64152362F2d5e9f90993Ce5B4eEe7d544'; // the demo account: read only

(globalThis as any).window = {
  webkit: { messageHandlers: { talvex: { postMessage: async () => '[]' } } },
};

const balanceOf = new Interface(TOKEN_ABI).encodeFunctionData('balanceOf', [ADDRESS]);
let id = 0;
async function rpc(url: string, method: string, params: unknown[]): Promise<unknown> {
  const r = await fetch(url, {
    method: 'POST',
    headers: { 'content-type': 'application/json' },
    body: JSON.stringify({ jsonrpc: '2.0', id: ++id, method, params }),
  });
  const body = (await r.json()) as { result?: unknown; error?: unknown };
  if (body.error !== undefined) throw new Error(JSON.stringify(body.error));
  return body.result;
}

// What the refresh sends: a chain-id probe per client, the two balances on the primary, the
// mirror balance on BSC.
async function sameCallsBackToBack(): Promise<void> {
  const [l1] = RPC_ENDPOINTS;
  await rpc(l1, 'eth_chainId', []);
  await rpc(l1, 'eth_getBalance', [ADDRESS, 'latest']);
  await rpc(l1, 'eth_call', [{ to: CONTRACTS.TVX_TOKEN, data: balanceOf }, 'latest']);
  await rpc(BSC_ENDPOINT, 'eth_chainId', []);
  await rpc(BSC_ENDPOINT, 'eth_call', [{ to: CONTRACTS.TVX_MIRROR_TOKEN, data: balanceOf }, 'latest']);
}

async function refresh(): Promise<void> {
  await dataRefresh(ADDRESS);
  if (getState().entry.level !== 'success') throw new Error('the data refresh did not succeed: ' + getState().entry.en);
}

async function time(run: () => Promise<void>): Promise<number> {
  const t0 = performance.now();
  await run();
  return performance.now() - t0;
}

const median = (xs: number[]) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

for (let i = 0; i < 10; i++) {
  await refresh();
  await sameCallsBackToBack();
}
const ui: number[] = [];
const raw: number[] = [];
for (let i = 0; i < rounds; i++) {
  if (i % 2 === 0) {
    ui.push(await time(refresh));
    raw.push(await time(sameCallsBackToBack));
  } else {
    raw.push(await time(sameCallsBackToBack));
    ui.push(await time(refresh));
  }
}
const [u, r] = [median(ui), median(raw)];
console.log(`rounds ${rounds}`);
console.log(`data refresh          median ${u.toFixed(2)} ms  fastest ${Math.min(...ui).toFixed(2)} ms`);
console.log(`same calls, raw fetch median ${r.toFixed(2)} ms  fastest ${Math.min(...raw).toFixed(2)} ms`);
console.log(`ratio (median) ${(u / r).toFixed(2)}x  (goal <= 1.5x)`);
