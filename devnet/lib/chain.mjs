// Providers and wallets for devnet tooling. The chain id is given statically so an
// unreachable node fails instead of leaving a network-detection retry loop behind.
import { JsonRpcProvider, Wallet, Contract, NonceManager } from 'ethers';
import { readFileSync } from 'node:fs';
import { ARTIFACTS_PATH } from './compile.mjs';
import { CONTRACT_NAMES, CONTRACTS } from './constants.mjs';

export function provider(url, chainId) {
  const p = new JsonRpcProvider(url, chainId, { staticNetwork: true, cacheTimeout: -1, batchMaxCount: 1 });
  p.pollingInterval = 100;
  return p;
}

export function signer(key, prov) {
  return new NonceManager(new Wallet(key, prov));
}

let artifacts;
export function artifact(name) {
  artifacts ??= JSON.parse(readFileSync(ARTIFACTS_PATH, 'utf8')).contracts;
  const a = artifacts[name];
  if (!a) throw new Error(`no artifact for ${name}; run devnet/setup`);
  return a;
}

/** Handle on a deployed devnet contract by registry key, with its full ABI. */
export function contract(key, runner) {
  return new Contract(CONTRACTS[key], artifact(CONTRACT_NAMES[key]).abi, runner);
}

export { waitForNode } from './wait.mjs';
