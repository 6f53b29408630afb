// The devnet's fixed facts and its fault proxy, for tests against the real chain.
import { Contract, JsonRpcProvider, Wallet, parseEther } from 'ethers';
// @ts-expect-error plain ES module of the devnet, without type declarations
import * as constants from '../../devnet/lib/constants.mjs';

export const DEMO_PHRASE: string = constants.DEMO_PHRASE;
export const DEMO_ADDRESS: string = constants.DEMO_ADDRESS;
export const DEMO_PRIVATE_KEY: string = constants.DEMO_PRIVATE_KEY;
const URLS: Record<string, string> = constants.URLS;

export type Endpoint = 'l1' | 'gateway' | 'bsc';
export type Mode = 'pass' | 'down' | 'balance-only' | 'rpc-error' | 'http-500' | 'stall';

async function admin(path: string, body?: unknown): Promise<any> {
  const r = await fetch(URLS.proxyAdmin + path, body === undefined ? {} : { method: 'POST', body: JSON.stringify(body) });
  if (!r.ok) throw new Error(`proxy admin ${path}: ${r.status} ${await r.text()}`);
  return r.json();
}

export const setMode = (endpoint: Endpoint, mode: Mode) => admin('/mode', { endpoint, mode });
export const resetProxy = () => admin('/reset', {});

/** Calls by method seen on an endpoint since the last reset. */
export async function calls(endpoint: Endpoint): Promise<Record<string, number>> {
  return (await admin('/status'))[endpoint].calls;
}

/** A new account with gas and TVX of its own, so tests do not share nonces or allowances. */
export async function fundedAccount(tvx: bigint): Promise<Wallet> {
  const node = new JsonRpcProvider(URLS.l1Node, undefined, { staticNetwork: true, cacheTimeout: -1 });
  try {
    const account = Wallet.createRandom();
    const gas = '0x' + parseEther('10').toString(16);
    await node.send('anvil_setBalance', [account.address, gas]);
    const bsc = new JsonRpcProvider(URLS.bscNode, undefined, { staticNetwork: true });
    await bsc.send('anvil_setBalance', [account.address, gas]).finally(() => bsc.destroy());
    const demo = new Wallet(DEMO_PRIVATE_KEY, node);
    const token = new Contract(constants.CONTRACTS.TVX_TOKEN, ['function transfer(address,uint256) returns (bool)'], demo);
    await (await token.transfer(account.address, tvx)).wait(1);
    return new Wallet(account.privateKey);
  } finally {
    node.destroy();
  }
}
