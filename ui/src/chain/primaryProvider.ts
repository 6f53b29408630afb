import type { JsonRpcProvider } from 'ethers';
import { connect } from './connect';
import { RPC_ENDPOINTS } from './endpoints';

/** A fresh client for the primary endpoint (no failover); destroy it when the operation ends. */
export function primaryProvider(): Promise<JsonRpcProvider> {
  return connect(RPC_ENDPOINTS[0]);
}
