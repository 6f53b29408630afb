// The two bridge writes: lock on the L1 client, burn on the BSC client. Every call of a
// direction, the allowance read included, goes through the operation signer of that one client,
// so nothing of a burn reaches the L1 endpoints.
import type { BaseWallet, TransactionReceipt } from 'ethers';
import { allowanceTopUpThenCall } from '../../chain/allowanceTopUpThenCall';
import { contract } from '../../chain/contract';
import { runOperation } from '../../shell/operation';
import { bridge } from './state';

const LOCK_ABI = ['function lockAndBridge(uint256 amount) external'];
const BURN_ABI = ['function burnAndBridge(uint256 amount) external'];

/** Locks TVX in the L1 bridge, approving exactly the amount first when the allowance is smaller. */
export function lock(signer: BaseWallet, amountText: string): Promise<TransactionReceipt> {
  return allowanceTopUpThenCall('TVX_TOKEN', 'BSC_BRIDGE', amountText, signer, (amount) =>
    contract('BSC_BRIDGE', LOCK_ABI, signer).lockAndBridge(amount),
  );
}

/** Burns mTVX in the BSC bridge, approving exactly the amount first when the allowance is smaller. */
export function burn(signer: BaseWallet, amountText: string): Promise<TransactionReceipt> {
  return allowanceTopUpThenCall('TVX_MIRROR_TOKEN', 'BSC_MIRROR_BRIDGE', amountText, signer, (amount) =>
    contract('BSC_MIRROR_BRIDGE', BURN_ABI, signer).burnAndBridge(amount),
  );
}

/** The bridge button: the form's amount in the form's direction. */
export async function runBridge(): Promise<void> {
  const { direction, amount } = bridge.get();
  if (amount === '') return;
  const toBsc = direction === 'l1-to-bsc';
  await runOperation({
    start: { key: 'bridge.building' },
    failed: 'bridge.failed',
    chain: toBsc ? 'primary' : 'bsc',
    async send(signer) {
      await (toBsc ? lock : burn)(signer, amount);
      return { key: toBsc ? 'bridge.locked' : 'bridge.burned' };
    },
    succeeded: () => bridge.set({ amount: '' }),
  });
}
