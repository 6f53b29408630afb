import type { BaseWallet, TransactionReceipt, TransactionResponse } from 'ethers';
import { contract } from './contract';
import { CONTRACTS, TOKEN_ABI, type RegistryKey } from './endpoints';
import { parseUnits } from './parseUnits';
import { wait } from './wait';

/**
 * Approves exactly the amount when the spender's allowance is smaller, waits for it, then sends
 * the main call with the same amount and gives its receipt. A failed approve sends nothing more.
 */
export async function allowanceTopUpThenCall(
  tokenKey: RegistryKey,
  spenderKey: RegistryKey,
  amountText: string,
  signer: BaseWallet,
  mainCall: (amount: bigint) => Promise<TransactionResponse>,
): Promise<TransactionReceipt> {
  const spender = CONTRACTS[spenderKey];
  const amount = parseUnits(amountText);
  const token = contract(tokenKey, TOKEN_ABI, signer);
  const allowance: bigint = await token.allowance(signer.address, spender);
  if (allowance < amount) {
    await wait(await token.approve(spender, amount));
  }
  return wait(await mainCall(amount));
}
