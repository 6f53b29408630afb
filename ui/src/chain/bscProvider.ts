import type { JsonRpcProvider } from 'ethers';
import { connect } from './connect';
import { BSC_ENDPOINT } from './endpoints';

/** A fresh client for the BSC endpoint; destroy it when the operation ends. */
export function bscProvider(): Promise<JsonRpcProvider> {
  return connect(BSC_ENDPOINT);
}
