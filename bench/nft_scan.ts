// Ownership scan benchmark: the music screen's scan over the devnet's minted tokens (at least 200
// beyond the seeded ones; the set-up mints what is missing to an address of its own) against one
// raw ownerOf round trip (a hand-encoded eth_call posted with fetch), measured in the same run on
// the same endpoint. Prints the time per token of the scan over the round trip.
//   cd ui && npx vite-node ../bench/nft_scan.ts [rounds]      (needs a running devnet)
import { Contract, FetchRequest, JsonRpcProvider, Wallet } from '../ui/node_modules/ethers/lib.esm/index.js';
import { createGetUrl } from '../ui/node_modules/ethers/lib.esm/utils/geturl-browser.js';
import { primaryProvider } from '../ui/src/chain/primaryProvider';
import { CONTRACTS, RPC_ENDPOINTS } from '../ui/src/chain/endpoints';
import { ownershipScan } from '../ui/src/features/nfts/scan';
// @ts-expect-error plain ES module of the devnet, without type declarations
import * as devnet from '../devnet/lib/constants.mjs';

// In the window the chain library sends with the page's fetch; under Node it would use the http
// module instead. The scan is measured on the window's transport.
FetchRequest.registerGetUrl(createGetUrl());

const EXTRA = 200;
const rounds = Number(process.argv[2] ?? 7);
const NFT = CONTRACTS.MUSIC_RIGHTS_NFT;
const ENDPOINT = RPC_ENDPOINTS[0];

async function mintUpTo(total: number): Promise<number> {
  const node = new JsonRpcProvider(devnet.URLS.l1Node, undefined, { staticNetwork: true, cacheTimeout: -1 });
  try {
    const owner = new Wallet(devnet.KEYS.deployer, node);
    const nft = new Contract(
      NFT,
      [
        'function totalMinted() view returns (uint256)',
        'function mint(address,string,string,uint256,address,bool) returns (uint256)',
      ],
      owner,
    );
    const holder = Wallet.createRandom().address;
    let minted = Number(await nft.totalMinted());
    for (; minted < total; minted++) {
      await (await nft.mint(holder, 'Bench ' + minted, 'Bench', 10n ** 18n, holder, false)).wait(1);
    }
    return minted;
  } finally {
    node.destroy();
  }
}

let rpcId = 1;
async function rawOwnerOf(id: number): Promise<void> {
  const data = '0x6352211e' + id.toString(16).padStart(64, '0');
  const answer = await fetch(ENDPOINT, {
    method: 'POST',
    headers: { 'content-type': 'application/json' },
    body: JSON.stringify({ jsonrpc: '2.0', id: rpcId++, method: 'eth_call', params: [{ to: NFT, data }, 'latest'] }),
  });
  const body = await answer.json();
  // A burned id answers with a revert: still one full round trip, as in the scan.
  if (typeof body.result !== 'string' && body.error === undefined) throw new Error('no answer: ' + JSON.stringify(body));
}

const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

async function main() {
  const seeded = 7;
  const total = await mintUpTo(seeded + EXTRA);
  const provider = await primaryProvider();
  try {
    // Warm both paths once.
    await ownershipScan(provider, devnet.DEMO_ADDRESS);
    for (let i = 0; i < 50; i++) await rawOwnerOf(i % total);
    const scanPerToken: number[] = [];
    const raw: number[] = [];
    for (let r = 0; r < rounds; r++) {
      // Interleaved, so both see the same load of the shared machine.
      let t = performance.now();
      const owned = await ownershipScan(provider, devnet.DEMO_ADDRESS);
      scanPerToken.push((performance.now() - t) / total);
      if (owned.length === 0) throw new Error('the scan found none of the demo account\'s tokens');
      // Timed like the scan: the whole loop over the tokens, divided by their number, so that
      // both figures are means over the same ids (a median of single trips would leave out the
      // pauses that the scan's figure includes).
      t = performance.now();
      for (let i = 0; i < total; i++) await rawOwnerOf(i);
      raw.push((performance.now() - t) / total);
    }
    const s = median(scanPerToken);
    const r = median(raw);
    console.log(`tokens scanned: ${total} (the demo account owns ${seeded - 3} of the seeded ones)`);
    console.log(`scan, time per token (median of ${rounds}): ${s.toFixed(3)} ms`);
    console.log(`raw ownerOf round trip, time per token (median of ${rounds}): ${r.toFixed(3)} ms`);
    console.log(`ratio: ${(s / r).toFixed(2)}x (goal <= 1.3x)`);
  } finally {
    provider.destroy();
  }
}

await main();
