import type { Interface, JsonRpcProvider, Result } from 'ethers';
import { CONTRACTS, type RegistryKey } from './endpoints';

/**
 * One read-only call of a registry contract as a bare `eth_call` on the client: the interface
 * encodes the call and decodes and checks the answer. A contract handle makes the same request but
 * first normalises it, resolving addresses and the block tag a few promise hops each, which costs
 * close to a millisecond per call; the data refresh and the music scan make their calls this way.
 * A revert raises the client's call exception, an answer that does not decode raises the
 * interface's decode error.
 */
export async function viewCall(
  provider: JsonRpcProvider,
  key: RegistryKey,
  iface: Interface,
  name: string,
  args: readonly unknown[] = [],
): Promise<Result> {
  const data = iface.encodeFunctionData(name, args);
  const answer: string = await provider.send('eth_call', [{ to: CONTRACTS[key], data }, 'latest']);
  return iface.decodeFunctionResult(name, answer);
}
