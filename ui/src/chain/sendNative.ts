import type { BaseWallet, TransactionResponse } from 'ethers';

/** A plain gas-coin transfer; nonce, fees and chain id are filled from the node. */
export function sendNative(signer: BaseWallet, to: string, value: bigint, gasLimit = 21000n): Promise<TransactionResponse> {
  return signer.sendTransaction({ to, value, gasLimit });
}
