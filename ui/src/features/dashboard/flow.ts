// The transfer: a gas-coin or token transfer from the form, recorded in the host's history.
import type { TransactionResponse } from 'ethers';
import { contract } from '../../chain/contract';
import { TOKEN_ABI } from '../../chain/endpoints';
import { parseUnits } from '../../chain/parseUnits';
import { sendNative } from '../../chain/sendNative';
import { wait } from '../../chain/wait';
import { invoke } from '../../host/invoke';
import type { CachedTx } from '../../shell/cachedTx';
import { errorMessage } from '../../shell/format';
import { Refused, runOperation } from '../../shell/operation';
import { getState, post } from '../../shell/store';
import { transferForm, type TokenType } from './state';

/** What the history keeps as the amount: the text as typed, a space and the unit. */
export function recordedAmount(amountText: string, tokenType: TokenType): string {
  return amountText + ' ' + (tokenType === 'native' ? 'gTVX' : 'TVX(Token)');
}

export async function sendTransfer(): Promise<void> {
  const { recipient, tokenType, amount: amountText } = transferForm.get();
  if (recipient === '' || amountText === '' || getState().signer === null) return;
  transferForm.set({ lastConfirmedHash: '' });
  let sent: TransactionResponse;
  let from = '';
  await runOperation({
    failed: 'transfer.failed',
    async send(signer) {
      from = signer.address;
      const amount = parseUnits(amountText);
      if (tokenType === 'native') {
        post('info', 'transfer.buildingNative');
        sent = await sendNative(signer, recipient, amount, 21000n);
      } else {
        post('info', 'transfer.buildingToken');
        sent = await contract('TVX_TOKEN', TOKEN_ABI, signer).transfer(recipient, amount);
      }
      post('info', 'transfer.broadcast', { hash: sent.hash.slice(0, 15) + '...' });
      const receipt = await wait(sent);
      if (receipt.status !== 1) throw new Refused({ key: 'transfer.executionFailed' });
      transferForm.set({ lastConfirmedHash: sent.hash });
      return { key: 'transfer.done' };
    },
    async succeeded() {
      const tx: CachedTx = {
        tx_hash: sent.hash,
        from_address: from,
        to_address: recipient,
        amount: recordedAmount(amountText, tokenType),
        timestamp: Math.floor(Date.now() / 1000),
        status: 'Success',
      };
      try {
        await invoke<string>('cache_transaction', { tx });
      } catch (e) {
        console.error('[DB] Cache failed:', errorMessage(e));
      }
      transferForm.set({ amount: '', recipient: '' });
    },
  });
}
