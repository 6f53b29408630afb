// The transfer form's state and its send flow.
import type { JsonRpcProvider, TransactionResponse } from 'ethers';
import { contract } from '../../chain/contract';
import { TOKEN_ABI } from '../../chain/endpoints';
import { operationSigner } from '../../chain/operationSigner';
import { parseUnits } from '../../chain/parseUnits';
import { primaryProvider } from '../../chain/primaryProvider';
import { sendNative } from '../../chain/sendNative';
import { wait } from '../../chain/wait';
import { invoke } from '../../host/invoke';
import type { CachedTx } from '../../shell/cachedTx';
import { dataRefresh } from '../../shell/dataRefresh';
import { featureStore } from '../../shell/featureStore';
import { errorMessage } from '../../shell/format';
import { getState, post, setBusy } from '../../shell/store';

export type TokenType = 'token' | 'native';

export const transferForm = featureStore({
  recipient: '',
  tokenType: 'token' as TokenType,
  /** As typed; the field takes numbers only, so text that is not a number arrives empty. */
  amount: '',
  lastConfirmedHash: '',
});

/** What the history keeps as the amount: the text as typed, a space and the unit. */
export function recordedAmount(amountText: string, tokenType: TokenType): string {
  return amountText + ' ' + (tokenType === 'native' ? 'gTVX' : 'TVX(Token)');
}

export async function sendTransfer(): Promise<void> {
  const { recipient, tokenType, amount: amountText } = transferForm.get();
  const { signer, address } = getState();
  if (recipient === '' || amountText === '' || signer === null) return;
  setBusy(true);
  transferForm.set({ lastConfirmedHash: '' });
  let provider: JsonRpcProvider | undefined;
  try {
    provider = await primaryProvider();
    const op = operationSigner(signer, provider);
    const amount = parseUnits(amountText);
    let sent: TransactionResponse;
    if (tokenType === 'native') {
      post('info', '正在构造主网 gTVX (Gas) 转账交易...', 'Constructing native gTVX (Gas) transfer transaction...');
      sent = await sendNative(op, recipient, amount, 21000n);
    } else {
      post('info', '正在构造 ERC-20 TVX 代币转账交易...', 'Constructing ERC-20 TVX transfer transaction...');
      sent = await contract('TVX_TOKEN', TOKEN_ABI, op).transfer(recipient, amount);
    }
    const short = sent.hash.slice(0, 15) + '...';
    post('info', '交易已广播，等待链上打包... Hash: ' + short, 'Transaction broadcasted, waiting for confirmation... Hash: ' + short);
    const receipt = await wait(sent);
    if (receipt.status !== 1) {
      post('error', '交易执行失败，请检查 Gas 余额。', 'Transaction execution failed. Please check your Gas balance.');
      return;
    }
    transferForm.set({ lastConfirmedHash: sent.hash });
    post('success', '转账发送成功，区块确认完成！', 'Transfer sent successfully and block confirmed!');
    const tx: CachedTx = {
      tx_hash: sent.hash,
      from_address: signer.address,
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
    void dataRefresh(address);
  } catch (e) {
    const message = errorMessage(e);
    post('error', '交易失败: ' + message, 'Transaction failed: ' + message);
  } finally {
    provider?.destroy();
    setBusy(false);
  }
}
