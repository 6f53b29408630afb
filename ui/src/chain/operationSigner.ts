import { Wallet, type Provider } from 'ethers';
import type { SessionSigner } from './sessionSigner';

/** A signing account bound to one provider, for one operation. */
export function operationSigner(session: SessionSigner, provider: Provider): Wallet {
  return new Wallet(session.privateKey, provider);
}
