// Claims API: pays TVX for a known e-mail and order id (see CLAIMS in constants.mjs).
//   POST /api/claims {address, email, orderId}
//     200 {success, txHash, amount} | 400 {error} | 404 {error} | 409 {error}
import { getAddress, parseUnits } from 'ethers';
import { startService, serial } from './http-service.mjs';
import { CHAIN_ID, CLAIMS, KEYS, PORTS, URLS } from './constants.mjs';
import { contract, provider, signer } from './chain.mjs';

const treasury = signer(KEYS.claimsTreasury, provider(URLS.l1Node, CHAIN_ID));
const token = contract('TVX_TOKEN', treasury);
const queue = serial();
const keyOf = (email, orderId) => `${email.trim().toLowerCase()}|${orderId.trim().toUpperCase()}`;
const allocations = new Map(CLAIMS.map((c) => [keyOf(c.email, c.orderId), c]));
let paid;
const reset = () => {
  paid = new Set();
};
reset();

startService({
  name: 'claims',
  port: PORTS.claims,
  onReset: reset,
  routes: {
    'POST /api/claims': async ({ body }) => {
      const { address, email, orderId = '' } = body;
      if (typeof email !== 'string' || !email.trim()) return { status: 400, body: { error: 'email is required' } };
      if (typeof orderId !== 'string') return { status: 400, body: { error: 'orderId must be a text' } };
      let to;
      try {
        to = getAddress(address);
      } catch {
        return { status: 400, body: { error: 'invalid address' } };
      }
      const key = keyOf(email, orderId);
      const allocation = allocations.get(key);
      if (!allocation) return { status: 404, body: { error: 'no allocation found for this email and order id' } };
      if (paid.has(key)) return { status: 409, body: { error: 'this allocation has already been claimed' } };
      paid.add(key);
      try {
        const receipt = await queue(async () => (await token.transfer(to, parseUnits(allocation.amount, 18))).wait());
        return { status: 200, body: { success: true, txHash: receipt.hash, amount: allocation.amount } };
      } catch (err) {
        paid.delete(key);
        treasury.reset();
        return { status: 500, body: { error: `payout failed: ${err.shortMessage || err.message}` } };
      }
    },
  },
});
