// The end of every onboarding that the host accepted: the session signer, its key in the host,
// the first data refresh and the faucet's claim status. Loaded with the first unlock, create or
// import, together with the chain library it needs.
import { deriveSessionSigner } from '../chain/deriveSessionSigner';
import type { SessionSigner } from '../chain/sessionSigner';
import { claimStatus } from '../features/faucet/flow';
import { invoke } from '../host/invoke';
import { errorMessage } from '../shell/format';
import { startRefresh } from '../shell/refresh';
import { post, update } from '../shell/store';

/**
 * Derives the session signer from the vault text, hands its key to the host without waiting and
 * starts the refresh. A failed derivation is posted; the caller opens the main layout anyway.
 */
export function completeOnboarding(vaultText: string): void {
  let signer: SessionSigner;
  try {
    signer = deriveSessionSigner(vaultText);
  } catch (e) {
    post('error', 'onboarding.derivationFailed', { message: errorMessage(e) });
    return;
  }
  update({ address: signer.address, signer });
  invoke<string>('set_active_key', { key: signer.privateKey }).then(
    () => console.log('[Security] Private key synced to secure enclave'),
    (e) => console.error('[Security] Key sync failed:', errorMessage(e)),
  );
  startRefresh(signer.address);
  void claimStatus(signer.address);
}
