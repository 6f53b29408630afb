import { BaseWallet, SigningKey, type Provider } from 'ethers';
import type { SessionSigner } from './sessionSigner';

/**
 * A signing account bound to one provider, for one operation. The library's plain signer: its
 * Wallet adds keystore import and export, which the UI never uses.
 */
export function operationSigner(session: SessionSigner, provider: Provider): BaseWallet {
  return new BaseWallet(new SigningKey(session.privateKey), provider);
}
