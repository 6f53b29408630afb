import type { JsonRpcProvider } from 'ethers';
import { bscProvider } from './bscProvider';
import { TOKEN } from './endpoints';
import { formatUnits } from './formatUnits';
import { viewCall } from './viewCall';

/** The mTVX balance on BSC as a decimal text; "0.0" when BSC cannot be read. Never raises. */
export async function mirrorBalance(address: string): Promise<string> {
  let provider: JsonRpcProvider | undefined;
  try {
    provider = await bscProvider();
    const [balance] = await viewCall(provider, 'TVX_MIRROR_TOKEN', TOKEN, 'balanceOf', [address]);
    return formatUnits(balance);
  } catch (error) {
    console.warn('BSC balance fetch failed:', error);
    return '0.0';
  } finally {
    provider?.destroy();
  }
}
