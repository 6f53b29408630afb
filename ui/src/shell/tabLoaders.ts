// The tab data load: when a feature tab is entered, its list is read again. Each feature that
// has such a list registers its loader here from its own folder; the shell runs it.
import type { JsonRpcProvider } from 'ethers';
import type { SessionSigner } from '../chain/sessionSigner';
import type { TabId } from './store';

/** The tabs whose screens load a list on entry. Every other tab loads nothing. */
export type LoadedTab = 'staking' | 'governance' | 'nfts' | 'faucet';

export interface TabLoadContext {
  /** The session signer's address; never empty while a load runs. */
  readonly address: string;
  readonly signer: SessionSigner | null;
  /**
   * The one primary-endpoint client of this load (no failover). It is connected on first use
   * and destroyed by the shell when the loader has finished; a loader that reads no chain never
   * touches it. It rejects when the endpoint cannot be reached: the loader catches that like any
   * other failure of its read.
   */
  provider(): Promise<JsonRpcProvider>;
}

/**
 * Reads the tab's list and stores it in the tab's own state. It never raises: it catches its own
 * failures, writes its console line and yields an empty list or leaves its state as it was.
 */
export type TabLoader = (context: TabLoadContext) => Promise<void>;

/** The event log entry posted when the load of each tab starts. */
export const TAB_LOAD_ENTRIES: Readonly<Record<LoadedTab, { zh: string; en: string }>> = {
  staking: { zh: '正在同步质押仓位数据...', en: 'Synchronizing staking positions data...' },
  governance: { zh: '正在同步治理提案数据...', en: 'Synchronizing governance proposals...' },
  nfts: { zh: '正在扫描版权音乐 NFT 资产...', en: 'Scanning catalog copyright NFTs...' },
  faucet: { zh: '正在校验空投与 Gas 申领资格...', en: 'Verifying Gas faucet and airdrop claim status...' },
};

const loaders = new Map<TabId, TabLoader>();

/** Called once by a feature module when it is first imported. A second registration replaces the first. */
export function registerTabLoader(tab: LoadedTab, loader: TabLoader): void {
  loaders.set(tab, loader);
}

/** The registered loader of a tab, or undefined for tabs that load nothing. */
export function tabLoader(tab: TabId): TabLoader | undefined {
  return tab in TAB_LOAD_ENTRIES ? loaders.get(tab) : undefined;
}
