import { FetchRequest, JsonRpcProvider, Network, getBigInt } from 'ethers';
import { REQUEST_TIMEOUT_MS } from './endpoints';

function request(url: string): FetchRequest {
  const req = new FetchRequest(url);
  req.timeout = REQUEST_TIMEOUT_MS;
  return req;
}

/**
 * A fresh JSON-RPC client for one endpoint, on the chain id that the node reports.
 *
 * The client is built with that id as a static network: a client that has to detect its network
 * retries the detection every second for ever while the node is down, so an unreachable node
 * would hang the caller instead of failing. Asking eth_chainId once here fails fast instead.
 * The request cache is off so that an approve followed by the main call reads the new nonce.
 * The caller destroys the client when its operation ends.
 */
export async function connect(url: string): Promise<JsonRpcProvider> {
  const options = { batchMaxCount: 1, cacheTimeout: -1 } as const;
  const probe = new JsonRpcProvider(request(url), undefined, { ...options, staticNetwork: new Network('probe', 0n) });
  let chainId: bigint;
  try {
    chainId = getBigInt(await probe.send('eth_chainId', []));
  } finally {
    probe.destroy();
  }
  return new JsonRpcProvider(request(url), undefined, { ...options, staticNetwork: Network.from(chainId) });
}
