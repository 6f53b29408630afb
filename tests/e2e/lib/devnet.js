// The devnet for end-to-end tests: fresh funded accounts, chain reads, and the RPC fault proxy.
import { Contract, JsonRpcProvider, Wallet, parseEther } from '../../../ui/node_modules/ethers/lib.esm/index.js';
import * as constants from '../../../devnet/lib/constants.mjs';

export const { DEMO_PHRASE, DEMO_ADDRESS, DEMO_PRIVATE_KEY, CONTRACTS, URLS } = constants;

export function node() {
  return new JsonRpcProvider(URLS.l1Node, undefined, { staticNetwork: true, cacheTimeout: -1 });
}

export const token = (runner) =>
  new Contract(CONTRACTS.TVX_TOKEN, [
    'function balanceOf(address) view returns (uint256)',
    'function transfer(address,uint256) returns (bool)',
    'function approve(address,uint256) returns (bool)',
    'function allowance(address,address) view returns (uint256)',
  ], runner);

export const staking = (runner) =>
  new Contract(CONTRACTS.TVX_STAKING, [
    'function getStakes(address user) view returns (tuple(uint256 amount, uint256 startTime, uint256 lockDays, uint256 apr, uint256 lastClaim)[])',
  ], runner);

export const governance = (runner) =>
  new Contract(CONTRACTS.TVX_GOVERNANCE, [
    'function hasVoted(uint256, address) view returns (bool)',
    'function proposals(uint256) view returns (tuple(uint256 id, address proposer, string title, string description, uint256 startTime, uint256 endTime, uint256 startBlock, uint256 forVotes, uint256 againstVotes, bool executed, bool canceled, uint8 status, bool quadraticVoting))',
  ], runner);

/** A new account with 10 gas coins and `tvx` TVX (in whole tokens) sent from the demo account. */
export async function fundedAccount(tvx) {
  const p = node();
  try {
    const account = Wallet.createRandom();
    await p.send('anvil_setBalance', [account.address, '0x' + parseEther('10').toString(16)]);
    await (await token(new Wallet(DEMO_PRIVATE_KEY, p)).transfer(account.address, parseEther(String(tvx)))).wait(1);
    return new Wallet(account.privateKey);
  } finally {
    p.destroy();
  }
}

async function admin(path, body) {
  const r = await fetch(URLS.proxyAdmin + path, body === undefined ? {} : { method: 'POST', body: JSON.stringify(body) });
  if (!r.ok) throw new Error(`proxy admin ${path}: ${r.status}`);
  return r.json();
}
export const setMode = (endpoint, mode) => admin('/mode', { endpoint, mode });
export const resetProxy = () => admin('/reset', {});
