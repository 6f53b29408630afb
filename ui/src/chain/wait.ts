import type { TransactionReceipt, TransactionResponse } from 'ethers';

/** Waits for one confirmation with no time limit; a reverted transaction raises. */
export async function wait(sent: TransactionResponse): Promise<TransactionReceipt> {
  const receipt = await sent.wait(1);
  if (receipt === null) throw new Error('transaction ' + sent.hash + ' has no receipt');
  return receipt;
}
