import type { JsonRpcProvider } from 'ethers';
import { connect } from './connect';
import { RPC_ENDPOINTS } from './endpoints';

/**
 * Runs the whole read against each endpoint in order until one run completes. A read that makes
 * several calls is run again from its start on the next endpoint, so its results always come
 * from one node. When all fail, the last endpoint's error is raised.
 */
export async function failoverRead<T>(
  read: (provider: JsonRpcProvider) => Promise<T>,
  endpoints: readonly string[] = RPC_ENDPOINTS,
): Promise<T> {
  let lastError: unknown = undefined;
  let failed = false;
  for (const endpoint of endpoints) {
    let provider: JsonRpcProvider | undefined;
    try {
      provider = await connect(endpoint);
      return await read(provider);
    } catch (error) {
      console.warn('RPC failed on ' + endpoint + ':', error);
      lastError = error;
      failed = true;
    } finally {
      provider?.destroy();
    }
  }
  if (failed) throw lastError;
  throw new Error('All RPC endpoints unreachable');
}
