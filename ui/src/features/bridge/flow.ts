// The two bridge writes. Each runs on a client of the chain it sends on and destroys it after.
import type { TransactionReceipt } from 'ethers';
import { allowanceTopUpThenCall } from '../../chain/allowanceTopUpThenCall';
import { bscProvider } from '../../chain/bscProvider';
import { contract } from '../../chain/contract';
import { operationSigner } from '../../chain/operationSigner';
import { primaryProvider } from '../../chain/primaryProvider';
import type { SessionSigner } from '../../chain/sessionSigner';

export type Direction = 'l1-to-bsc' | 'bsc-to-l1';

const LOCK_ABI = ['function lockAndBridge(uint256 amount) external'];
const BURN_ABI = ['function burnAndBridge(uint256 amount) external'];

/** Locks TVX in the L1 bridge, approving exactly the amount first when the allowance is smaller. */
export async function lock(session: SessionSigner, amountText: string): Promise<TransactionReceipt> {
  const provider = await primaryProvider();
  try {
    const signer = operationSigner(session, provider);
    return await allowanceTopUpThenCall('TVX_TOKEN', 'BSC_BRIDGE', amountText, signer, (amount) =>
      contract('BSC_BRIDGE', LOCK_ABI, signer).lockAndBridge(amount),
    );
  } finally {
    provider.destroy();
  }
}

/**
 * Burns mTVX in the BSC bridge. Every call, the allowance read included, goes to the BSC endpoint:
 * the signer and every contract handle are bound to the one BSC client.
 */
export async function burn(session: SessionSigner, amountText: string): Promise<TransactionReceipt> {
  const provider = await bscProvider();
  try {
    const signer = operationSigner(session, provider);
    return await allowanceTopUpThenCall('TVX_MIRROR_TOKEN', 'BSC_MIRROR_BRIDGE', amountText, signer, (amount) =>
      contract('BSC_MIRROR_BRIDGE', BURN_ABI, signer).burnAndBridge(amount),
    );
  } finally {
    provider.destroy();
  }
}
