// Faucet service: pays 10 gas coins on the L1 once per address.
//   GET  /api/claim-status?address=0x…  -> {claimed}
//   POST /api/claim {address}           -> 200 {success, txHash, amount} | 400/429/500 {error}
// The demo account counts as having claimed already.
import { getAddress, parseEther } from 'ethers';
import { startService, serial } from './http-service.mjs';
import { CHAIN_ID, DEMO_ADDRESS, FAUCET_DRIP, KEYS, PORTS, URLS } from './constants.mjs';
import { provider, signer } from './chain.mjs';

const wallet = signer(KEYS.faucet, provider(URLS.l1Node, CHAIN_ID));
const queue = serial();
let claimed;
const reset = () => {
  claimed = new Set([DEMO_ADDRESS.toLowerCase()]);
};
reset();

function parseAddress(text) {
  try {
    return typeof text === 'string' ? getAddress(text) : null;
  } catch {
    return null;
  }
}

startService({
  name: 'faucet',
  port: PORTS.faucet,
  onReset: reset,
  routes: {
    'GET /api/claim-status': async ({ query }) => {
      const address = parseAddress(query.address);
      if (!address) return { status: 400, body: { error: 'invalid address' } };
      return { status: 200, body: { address, claimed: claimed.has(address.toLowerCase()) } };
    },
    'POST /api/claim': async ({ body }) => {
      const address = parseAddress(body.address);
      if (!address) return { status: 400, body: { error: 'invalid address' } };
      const id = address.toLowerCase();
      if (claimed.has(id)) return { status: 429, body: { error: 'this address has already claimed its drip' } };
      claimed.add(id); // taken before sending, so two quick requests cannot both pay
      try {
        const receipt = await queue(async () => {
          const tx = await wallet.sendTransaction({ to: address, value: parseEther(FAUCET_DRIP) });
          return tx.wait();
        });
        return { status: 200, body: { success: true, txHash: receipt.hash, amount: `${FAUCET_DRIP}.0` } };
      } catch (err) {
        claimed.delete(id);
        wallet.reset();
        return { status: 500, body: { error: `drip failed: ${err.shortMessage || err.message}` } };
      }
    },
  },
});
