// The data refresh: balances through the failover read, the mirror balance on BSC and the local
// history. It never reloads a tab's list. Screens and flows start it with startRefresh().
import { TOKEN } from '../chain/endpoints';
import { failoverRead } from '../chain/failoverRead';
import { formatUnits } from '../chain/formatUnits';
import { mirrorBalance } from '../chain/mirrorBalance';
import { viewCall } from '../chain/viewCall';
import { invoke } from '../host/invoke';
import type { CachedTx } from './cachedTx';
import { errorMessage } from './format';
import { post, setBusy, update } from './store';

export async function dataRefresh(address: string): Promise<void> {
  if (address === '') return;
  setBusy(true);
  try {
    try {
      // Each value shows as soon as it is read: a native balance from the primary endpoint may
      // already stand when the token read fails there and both are read again on the fallback.
      await failoverRead(async (provider) => {
        update({ nativeBalance: formatUnits(await provider.getBalance(address)) });
        const [token] = await viewCall(provider, 'TVX_TOKEN', TOKEN, 'balanceOf', [address]);
        update({ tokenBalance: formatUnits(token) });
      });
    } catch (e) {
      post('warning', 'refresh.limited', { message: errorMessage(e) });
      return;
    }
    update({ mirrorBalance: await mirrorBalance(address) });
    try {
      update({ history: await invoke<CachedTx[]>('get_cached_transactions') });
    } catch (e) {
      console.warn('Cached transactions query non-fatal warning:', errorMessage(e));
    }
    post('success', 'refresh.done');
  } finally {
    setBusy(false);
  }
}
